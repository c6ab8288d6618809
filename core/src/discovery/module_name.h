// File names that count as Python sources, and the dotted module name of a
// file from its path inside its source root.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gyx {

// The extension of a final path component: the text after its last '.',
// unless that '.' is the first character ("a.tar.py" -> "py", ".py" -> none,
// "a." -> ""). Returns false when the name has none.
bool file_extension(std::string_view name, std::string_view* extension);

// True when the extension of `name` is exactly "py" (case-sensitive), so
// "a.py" and "b.tar.py" are sources and "a.pyi", "A.PY", ".py" are not.
bool is_python_file_name(std::string_view name);

// The dotted module name of `relative`, a '/'-separated path inside a source
// root: the final extension removed, a last component "__init__" dropped, the
// rest joined with '.' ("pkg/mod.py" -> "pkg.mod", "pkg/__init__.py" -> "pkg",
// "__init__.py" -> "", "a/b.c.py" -> "a.b.c"). Nothing else is checked: dots
// inside components read as extra levels. Returns nullopt when a component is
// not valid UTF-8, since such a name cannot be held as text.
std::optional<std::string> module_name_for_path(std::string_view relative);

}  // namespace gyx
