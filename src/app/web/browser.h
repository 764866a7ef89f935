// The functions of web_library.js, as the C++ side of the web app sees them.
#pragma once

extern "C" {
int ar_url_flag(const char* name);
int ar_storage_available();
// 1 read (*text malloc'ed), 0 absent, -1 unreadable (missing store, or it threw).
int ar_storage_get(const char* key, char** text);
// 1 written, 0 full (the old value stays), -1 missing or refused.
int ar_storage_set(const char* key, const char* value);
void ar_storage_persist();
void ar_note(const char* text);  // one discreet line on the page, once
void ar_page_watch();            // calls ar_page_visibility on hide and show
int ar_storage_append_line(const char* key, const char* line, int maxLines);
void ar_console(int level, const char* text);  // 0 log, 1 warn, 2 error
void ar_vibrate(int milliseconds);
void ar_pointer_install();
void ar_context_watch();
void ar_pointer_sample(float* out);  // held, x, y
int ar_canvas_fit(int* out);  // width, height, safe left, bottom, right, top; 1 when resized
void ar_show_error(const char* text);
void ar_first_frame();
void ar_test_install();
}
