"""Writes the single-file page: the page template with the game's script (the module
inside it, the assets inside the module) and the icon inlined, and every reference
to another file taken out, so that opening it makes no request at all.

usage: inline.py TEMPLATE.html GAME.js OUT.html
"""
import base64
import pathlib
import re
import sys


def main(template_path, script_path, out_path):
    page = pathlib.Path(template_path).read_text(encoding="utf-8")
    script = pathlib.Path(script_path).read_text(encoding="utf-8")
    icon = pathlib.Path(template_path).with_name("icon.svg").read_bytes()
    icon_uri = "data:image/svg+xml;base64," + base64.b64encode(icon).decode("ascii")

    # A manifest and a touch icon are for an installed page, not for an ad.
    page = re.sub(r'\s*<link rel="(manifest|apple-touch-icon)"[^>]*>', "", page)
    page = page.replace('href="icon.svg"', 'href="' + icon_uri + '"')
    page = re.sub(r'\s*<script src="assets.js"[^>]*></script>', "", page)
    # One file keeps itself: no service worker (its build stamp stays unset).
    page, workers = re.subn(r'\s*<script id="offline">.*?</script>', "", page, flags=re.S)
    if workers != 1:
        sys.exit("inline.py: the template has no offline script")
    # "</script" inside the code would end the element early.
    script = script.replace("</script", "<\\/script")
    tag = '<script src="airport.js" onerror="loadFailed(this)"></script>'
    if tag not in page:
        sys.exit("inline.py: the template has no " + tag)
    page = page.replace(tag, "<script>\n" + script + "\n</script>")
    left = re.findall(r'(?:src|href)="(?!data:)[^"]+"', page)
    if left:
        sys.exit("inline.py: references left in the page: " + ", ".join(left))
    pathlib.Path(out_path).write_text(page, encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
