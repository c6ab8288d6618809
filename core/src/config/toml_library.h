// The TOML library, as every file of gyx includes it.
//
// The library states some preconditions of its own functions as
// assumptions in a build with NDEBUG and as assertions without it. One of
// them does not hold for every input: a table header whose first key
// character is neither a bare-key character nor a quote (`[=x]`, `[.a]`)
// reaches the key reader, which assumes that it is one. The reader's code
// after that handles such a character and fails with "expected bare key
// starting character or string delimiter", the error a user should see;
// but an assumption that a compiler acts on (clang does) makes the outcome
// undefined, and the assertion ends the program. So both are dropped here,
// before the library's headers use them; the library's own checks of the
// input stay. Every file includes the library through this header, so
// that its inline functions are the same in each.
#pragma once

#include <toml++/impl/preprocessor.h>

#undef TOML_ASSERT_ASSUME
#define TOML_ASSERT_ASSUME(expr) static_assert(true)

#include <toml++/toml.h>
