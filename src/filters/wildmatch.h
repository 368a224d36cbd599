#pragma once

namespace quorlin {

// How a glob treats "/" in the text.
enum class GlobSlashes {
    Plain,     // "*" and "?" match "/" like any byte: a name, which holds none
    Separate,  // "*", "?" and "[...]" never match "/"; only "**" between slashes crosses folders
};

// Whether the glob pattern matches the whole text, both NUL-terminated bytes, exactly as git
// matches a line of a .gitignore: "*", "?", "[...]" with ranges, "!" or "^" to negate and the
// POSIX classes ("[[:digit:]]") of ASCII, "\" to take the next byte as itself, and with
// GlobSlashes::Separate the three forms of "**" ("**/" at the start, "/**" at the end, "/**/" in
// the middle). Bytes are compared as bytes: letter case counts, and "?" is one byte, not one
// character. A malformed pattern (an unclosed "[", an unknown class) matches nothing.
bool glob_matches(const char* pattern, const char* text, GlobSlashes slashes);

// The end of the glob's first token, one that matches exactly one byte: a plain byte, an escaped
// one, "?" or a set "[...]", read as glob_matches reads it. nullptr at a "*", at the end, or
// where the token is malformed.
const char* glob_token_end(const char* token);

}  // namespace quorlin
