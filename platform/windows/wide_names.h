// DOS names as Windows takes them: the bytes of a DOS name are characters of
// the console's OEM code page (as DOS itself reads them), and every call of
// the layer passes them on as UTF-16 to the wide (W) calls alone, so that a
// folder of any name works.
#pragma once

#include <stddef.h>
#include <wchar.h>

// Room for one component or one DOS name, and its NUL.
const size_t kWideRoom = 260;

// The bytes of text (NUL-terminated) as UTF-16 into wide: false when they do
// not fit or are no characters of the code page.
bool wide_of_dos(const char* text, wchar_t (&wide)[kWideRoom]);

// A name as Windows spells it (length characters) as DOS bytes into text:
// false unless every character has a byte of its own in the code page, so
// that no other name reads the same.
bool dos_of_wide(const wchar_t* name, size_t length, char (&text)[kWideRoom]);

// UTF-16 as UTF-8 (for a reason's line), cut where it does not fit.
void utf8_of_wide(const wchar_t* text, char* out, size_t room);
