// The game played in a phone browser with touch: a tap starts the run, a drag
// steers, a level ends, progress is written through to storage and read back on a
// reload. Frames are stepped by the test hook (1/60 s each), never by waiting.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

let browser;
let server;
h.shareBrowser((b, s) => { browser = b; server = s; });


// A paused game on its first level scene (the launch scene hands over at once).
async function openLevel(page, query = '') {
  await page.goto(server.url + '?test=1' + query);
  await h.ready(page);
  await page.evaluate(() => airportTest.pause(true));
  const s = await h.stepUntil(page, 120, (st) => st.sceneIndex > 0 && st.player, 1);
  assert.ok(s.sceneIndex > 0 && s.player, `a level with its player is on: ${JSON.stringify(s)}`);
  return s;
}

const storedPrefs = (page) => page.evaluate((key) => {
  const text = localStorage.getItem(key) || '';
  const values = {};
  for (const line of text.split('\n')) {
    const m = /^([^=#]+)=(-?\d+)$/.exec(line);
    if (m) values[m[1]] = Number(m[2]);
  }
  return values;
}, h.prefsKey);

test('a tap starts the run and a drag steers the character', async () => {
  const { context, page, log } = await h.phone(browser);
  const start = await openLevel(page);
  const finger = await h.touch(page);

  let s = await h.stepUntil(page, 60);
  assert.equal(s.player.z, start.player.z, 'the character waits for the first touch');

  await finger.down(195, 600);
  s = await h.stepUntil(page, 90);
  assert.ok(s.player.z > start.player.z + 1, `the run has started: z ${s.player.z}`);

  // Keep the finger down and slide it to the right, a little every frame.
  const x0 = s.player.x;
  for (let i = 1; i <= 90; ++i) {
    await finger.move(195 + i * 1.5, 600);
    await page.evaluate(() => airportTest.step(1));
  }
  s = await h.state(page);
  assert.ok(s.player.x > x0 + 0.3, `the character moved right: x ${x0} -> ${s.player.x}`);
  await finger.up();
  assert.deepEqual(h.errorsIn(log), []);
  await context.close();
});

test('a level ends, progress is written through and a reload resumes it', async () => {
  const { context, page, log } = await h.phone(browser);
  await openLevel(page);
  await page.evaluate(() => airportTest.bot('success'));
  let s = await h.stepUntil(page, 60 * 180, (st) => h.outcome(st));
  const end = h.outcome(s);
  assert.ok(end, 'the level came to an end');
  // Every write is in storage at once, whatever the outcome.
  assert.deepEqual(await storedPrefs(page), s.prefs);

  // Played on until the next level (a win) or the same one again (a fail) is on.
  s = await h.stepUntil(page, 60 * 10, (st) => st.events.some(
    (e) => e.kind === 'scene_load' && e.frame > end.frame));
  const saved = s.prefs;
  const scene = s.sceneIndex;
  if (end.status === 'Complete') assert.equal(saved.level, 2);

  await page.reload();
  await h.ready(page);
  await page.evaluate(() => airportTest.pause(true));
  s = await h.stepUntil(page, 120, (st) => st.sceneIndex > 0, 1);
  assert.deepEqual(s.prefs, saved);
  assert.equal(s.sceneIndex, scene);
  assert.ok(s.events.some((e) => e.kind === 'analytics' && e.status === 'Start' &&
                                  e.text === `Level ${saved.level ?? 1}`),
            JSON.stringify(s.events.filter((e) => e.kind === 'analytics')));
  assert.deepEqual(h.errorsIn(log), []);
  await context.close();
});

test('stored progress is read at start; damaged progress starts afresh', async (t) => {
  const cases = [
    ['a stored level', 'check=1\nlevel=4\nsceneIndex=3\n#end\n', { level: 4, sceneIndex: 3 }],
    ['a torn entry', 'check=1\nlevel=4\nscene', { level: 1, sceneIndex: 1 }],
  ];
  for (const [name, stored, expected] of cases) {
    await t.test(name, async () => {
      const { context, page, log } = await h.phone(browser);
      await context.addInitScript(([key, text]) => {
        if (!sessionStorage.getItem('seeded')) {
          localStorage.setItem(key, text);
          sessionStorage.setItem('seeded', '1');
        }
      }, [h.prefsKey, stored]);
      const s = await openLevel(page);
      assert.equal(s.level, expected.level);
      assert.equal(s.sceneIndex, expected.sceneIndex);
      assert.deepEqual(h.errorsIn(log), []);
      await context.close();
    });
  }
});

test('analytics go to the console and to a bounded log in storage', async () => {
  const { context, page, log } = await h.phone(browser);
  await context.addInitScript(() => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.setItem('airport-runner.analytics',
                         Array.from({ length: 250 }, (_, i) => `{"old":${i}}`).join('\n'));
  });
  await openLevel(page);
  const line = log.find((m) => m.text.startsWith('[analytics] '));
  assert.ok(line, 'an analytics line in the console');
  const event = JSON.parse(line.text.slice('[analytics] '.length));
  assert.equal(event.status, 'Start');
  const stored = await page.evaluate(() => localStorage.getItem('airport-runner.analytics').split('\n'));
  assert.equal(stored.length, 200);
  assert.deepEqual(JSON.parse(stored[stored.length - 1]), event);
  await context.close();
});
