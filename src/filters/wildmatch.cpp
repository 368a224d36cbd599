#include "filters/wildmatch.h"

#include <cstring>

namespace quorlin {

namespace {

enum : int { kMatch = 0, kNoMatch = 1, kAbortAll = -1, kAbortToStarStar = -2 };

using Byte = unsigned char;

// The classes of ASCII as git defines them for globs, whatever the locale: a byte of 0x80 or
// above belongs to none, and only tab, line feed, carriage return and space are space.
bool is_ascii(Byte c) {
    return c < 0x80;
}
bool is_digit(Byte c) {
    return c >= '0' && c <= '9';
}
bool is_upper(Byte c) {
    return c >= 'A' && c <= 'Z';
}
bool is_lower(Byte c) {
    return c >= 'a' && c <= 'z';
}
bool is_alpha(Byte c) {
    return is_upper(c) || is_lower(c);
}
bool is_space(Byte c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_print(Byte c) {
    return c >= 0x20 && c <= 0x7e;
}
bool is_punct(Byte c) {
    return c != 0 && std::strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", c) != nullptr;
}
bool is_xdigit(Byte c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_cntrl(Byte c) {
    return c < 0x20 || c == 0x7f;
}
bool glob_special(Byte c) {
    return c == '*' || c == '?' || c == '[' || c == '\\';
}

bool class_is(const Byte* name, int length, const char* expected) {
    return static_cast<int>(std::strlen(expected)) == length &&
           std::memcmp(name, expected, static_cast<std::size_t>(length)) == 0;
}

// One POSIX class by name: 1 when c belongs to it, 0 when not, -1 for an unknown name.
int in_class(const Byte* name, int length, Byte c) {
    if (class_is(name, length, "alnum")) {
        return is_ascii(c) && (is_alpha(c) || is_digit(c));
    }
    if (class_is(name, length, "alpha")) {
        return is_alpha(c);
    }
    if (class_is(name, length, "blank")) {
        return c == ' ' || c == '\t';
    }
    if (class_is(name, length, "cntrl")) {
        return is_cntrl(c);
    }
    if (class_is(name, length, "digit")) {
        return is_digit(c);
    }
    if (class_is(name, length, "graph")) {
        return c > 0x20 && c < 0x7f;
    }
    if (class_is(name, length, "lower")) {
        return is_lower(c);
    }
    if (class_is(name, length, "print")) {
        return is_print(c);
    }
    if (class_is(name, length, "punct")) {
        return is_punct(c);
    }
    if (class_is(name, length, "space")) {
        return is_space(c);
    }
    if (class_is(name, length, "upper")) {
        return is_upper(c);
    }
    if (class_is(name, length, "xdigit")) {
        return is_xdigit(c);
    }
    return -1;
}

// The matcher proper. Besides a match and no match it reports two ways to give up at once: the
// text ended, so no later start of a "*" can match (kAbortAll), or a "*" reached a "/" it may not
// cross, which only an outer "**" can go past (kAbortToStarStar).
int match_here(const Byte* p, const Byte* text, bool separate) {
    const Byte* const pattern = p;
    for (Byte p_ch; (p_ch = *p) != '\0'; ++text, ++p) {
        Byte t_ch = *text;
        if (t_ch == '\0' && p_ch != '*') {
            return kAbortAll;
        }
        switch (p_ch) {
            case '\\':
                // The next byte as itself; a "\" that ends the pattern matches nothing.
                p_ch = *++p;
                if (t_ch != p_ch) {
                    return kNoMatch;
                }
                continue;
            default:
                if (t_ch != p_ch) {
                    return kNoMatch;
                }
                continue;
            case '?':
                if (separate && t_ch == '/') {
                    return kNoMatch;
                }
                continue;
            case '*': {
                bool match_slash = false;
                if (*++p == '*') {
                    const Byte* before = p - 2;
                    while (*++p == '*') {
                    }
                    if ((before < pattern || *before == '/') &&
                        (*p == '\0' || *p == '/' || (p[0] == '\\' && p[1] == '/'))) {
                        // "**/" may stand for no folder at all: "a/**/b" matches "a/b".
                        if (p[0] == '/' && match_here(p + 1, text, separate) == kMatch) {
                            return kMatch;
                        }
                        match_slash = true;
                    } else {
                        // Stars that are not a whole level of their own are one "*".
                        match_slash = !separate;
                    }
                } else {
                    match_slash = !separate;
                }
                if (*p == '\0') {
                    // A trailing "**" takes the rest; a trailing "*" only what holds no "/".
                    if (!match_slash && std::strchr(reinterpret_cast<const char*>(text), '/')) {
                        return kNoMatch;
                    }
                    return kMatch;
                }
                if (!match_slash && *p == '/') {
                    // "*/" takes the rest of this level.
                    const char* slash = std::strchr(reinterpret_cast<const char*>(text), '/');
                    if (slash == nullptr) {
                        return kNoMatch;
                    }
                    text = reinterpret_cast<const Byte*>(slash);
                    // The "/" itself is taken by the loop.
                    break;
                }
                for (;;) {
                    if (t_ch == '\0') {
                        break;
                    }
                    // A literal after the star: the star takes everything up to its next
                    // occurrence (not past a "/" it may not cross).
                    if (!glob_special(*p)) {
                        p_ch = *p;
                        while ((t_ch = *text) != '\0' && (match_slash || t_ch != '/')) {
                            if (t_ch == p_ch) {
                                break;
                            }
                            ++text;
                        }
                        if (t_ch != p_ch) {
                            return kNoMatch;
                        }
                    }
                    const int matched = match_here(p, text, separate);
                    if (matched != kNoMatch) {
                        if (!match_slash || matched != kAbortToStarStar) {
                            return matched;
                        }
                    } else if (!match_slash && t_ch == '/') {
                        return kAbortToStarStar;
                    }
                    t_ch = *++text;
                }
                return kAbortAll;
            }
            case '[': {
                p_ch = *++p;
                if (p_ch == '^') {
                    p_ch = '!';
                }
                const bool negated = p_ch == '!';
                if (negated) {
                    p_ch = *++p;
                }
                Byte prev_ch = 0;
                bool matched = false;
                // The first byte of the set is taken as itself even when it is "]".
                do {
                    if (p_ch == '\0') {
                        return kAbortAll;
                    }
                    if (p_ch == '\\') {
                        p_ch = *++p;
                        if (p_ch == '\0') {
                            return kAbortAll;
                        }
                        if (t_ch == p_ch) {
                            matched = true;
                        }
                    } else if (p_ch == '-' && prev_ch != 0 && p[1] != '\0' && p[1] != ']') {
                        p_ch = *++p;
                        if (p_ch == '\\') {
                            p_ch = *++p;
                            if (p_ch == '\0') {
                                return kAbortAll;
                            }
                        }
                        if (t_ch <= p_ch && t_ch >= prev_ch) {
                            matched = true;
                        }
                        // A range's end starts no range of its own.
                        p_ch = 0;
                    } else if (p_ch == '[' && p[1] == ':') {
                        const Byte* name = p += 2;
                        while ((p_ch = *p) != '\0' && p_ch != ']') {
                            ++p;
                        }
                        if (p_ch == '\0') {
                            return kAbortAll;
                        }
                        const int length = static_cast<int>(p - name) - 1;
                        if (length < 0 || p[-1] != ':') {
                            // No ":]": the "[" is a plain member of the set.
                            p = name - 2;
                            p_ch = '[';
                            if (t_ch == p_ch) {
                                matched = true;
                            }
                            continue;
                        }
                        const int member = in_class(name, length, t_ch);
                        if (member < 0) {
                            return kAbortAll;
                        }
                        if (member == 1) {
                            matched = true;
                        }
                        p_ch = 0;
                    } else if (t_ch == p_ch) {
                        matched = true;
                    }
                } while (prev_ch = p_ch, (p_ch = *++p) != ']');
                if (matched == negated || (separate && t_ch == '/')) {
                    return kNoMatch;
                }
                continue;
            }
        }
        // Only "*/" leaves the switch by break, at the "/" of both: the loop steps past the two.
    }
    return *text != '\0' ? kNoMatch : kMatch;
}

}  // namespace

bool glob_matches(const char* pattern, const char* text, GlobSlashes slashes) {
    return match_here(reinterpret_cast<const Byte*>(pattern), reinterpret_cast<const Byte*>(text),
                      slashes == GlobSlashes::Separate) == kMatch;
}

const char* glob_token_end(const char* token) {
    // The walk of a set follows match_here's, so that both see the same end of it.
    const auto* p = reinterpret_cast<const Byte*>(token);
    switch (*p) {
        case '\0':
        case '*':
            return nullptr;
        case '\\':
            return p[1] == '\0' ? nullptr : token + 2;
        case '[':
            break;
        default:
            return token + 1;
    }
    Byte ch = *++p;
    if (ch == '!' || ch == '^') {
        ch = *++p;
    }
    Byte prev = 0;
    do {
        if (ch == '\0') {
            return nullptr;
        }
        if (ch == '\\') {
            ch = *++p;
            if (ch == '\0') {
                return nullptr;
            }
        } else if (ch == '-' && prev != 0 && p[1] != '\0' && p[1] != ']') {
            ch = *++p;
            if (ch == '\\') {
                ch = *++p;
                if (ch == '\0') {
                    return nullptr;
                }
            }
            ch = 0;
        } else if (ch == '[' && p[1] == ':') {
            const Byte* name = p += 2;
            while ((ch = *p) != '\0' && ch != ']') {
                ++p;
            }
            if (ch == '\0') {
                return nullptr;
            }
            if (p - name - 1 < 0 || p[-1] != ':') {
                p = name - 2;
                ch = '[';
                continue;
            }
            ch = 0;
        }
    } while (prev = ch, (ch = *++p) != ']');
    return reinterpret_cast<const char*>(p + 1);
}

}  // namespace quorlin
