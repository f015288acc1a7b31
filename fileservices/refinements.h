// Refinements of DOS's "access denied" (code 5) into the library's more
// precise codes, and the FCB builder. Internal to the file services; only
// the create and open refinements are used by the routines.
#pragma once

#include <stdint.h>

// After a failed creation: 22 when the name does not exist, 32 when it is a
// read-only file, else 5. Other codes pass unchanged.
uint16_t create_refinement(uint16_t code, const char* name);

// After a failed open: on DOS 3 and later a sharing violation gives 31 and a
// lock violation 30; otherwise the code stays 5. Other codes pass unchanged.
uint16_t open_refinement(uint16_t code);

// 20 when the name's attributes can be read (so it exists); else the code.
uint16_t exists_refinement(uint16_t code, const char* name);

// Code 1 becomes 29; any other becomes 31 or 30 for a sharing or lock
// violation (asked of DOS whatever its version), else 5.
uint16_t invalid_function_refinement(uint16_t code);

static const uint16_t kFcbAreaSize = 44;

// Fills the FCB area as an extended FCB for the default drive with the name
// all "?" and the given attribute.
void build_fcb(uint8_t attribute);
const unsigned char* fcb_area();
