// The functions of web_library.js, as the C++ side of the web app sees them.
#pragma once

extern "C" {
int ar_url_flag(const char* name);
int ar_storage_available();
char* ar_storage_get(const char* key);  // malloc'ed, or null when absent
int ar_storage_set(const char* key, const char* value);
int ar_storage_append_line(const char* key, const char* line, int maxLines);
void ar_console(int level, const char* text);  // 0 log, 1 warn, 2 error
void ar_vibrate(int milliseconds);
void ar_pointer_install();
void ar_context_watch();
void ar_pointer_sample(float* out);  // held, x, y
int ar_canvas_fit(int* out);         // width, height; 1 when they changed
void ar_show_error(const char* text);
void ar_first_frame();
void ar_test_install();
}
