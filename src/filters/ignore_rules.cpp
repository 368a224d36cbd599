#include "filters/ignore_rules.h"

#include "platform/file_system.h"
#include "platform/native_names.h"

#include <QChar>

#include <algorithm>
#include <string_view>

namespace quorlin {

namespace {

bool glob_special(char c) {
    return c == '*' || c == '?' || c == '[' || c == '\\';
}

// The bytes before the first wildcard.
int literal_length(const std::string& s) {
    const auto it = std::find_if(s.begin(), s.end(), glob_special);
    return static_cast<int>(it - s.begin());
}

bool has_wildcard(const std::string& s) {
    return literal_length(s) != static_cast<int>(s.size());
}

// Drops the spaces at the end of a line, unless a "\" escapes the last one; a "\" that ends the
// line keeps every space before it.
void trim_trailing_spaces(std::string& line) {
    std::size_t last_space = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ') {
            if (last_space == std::string::npos) {
                last_space = i;
            }
            continue;
        }
        if (c == '\\') {
            ++i;
            if (i == line.size()) {
                return;
            }
        }
        last_space = std::string::npos;
    }
    if (last_space != std::string::npos) {
        line.resize(last_space);
    }
}

// The longest run of plain bytes of a glob outside its sets, without "/": bytes that every text
// the glob matches holds one after the other.
std::string longest_plain_run(const std::string& glob) {
    std::string best;
    std::string run;
    const auto end_run = [&] {
        if (run.size() > best.size()) {
            best = run;
        }
        run.clear();
    };
    for (std::size_t i = 0; i < glob.size(); ++i) {
        const char c = glob[i];
        if (c == '[') {
            // Where a set begins the runs before it suffice: where it ends is for the matcher to
            // find.
            break;
        }
        if (c == '\\') {
            end_run();
            ++i;
            continue;
        }
        if (c == '*' || c == '?' || c == '/') {
            end_run();
            continue;
        }
        run.push_back(c);
    }
    end_run();
    return best;
}

// A rule matched against the entry's name alone.
void compile_name_rule(IgnoreRule& rule, std::string pattern) {
    const bool literal = !has_wildcard(pattern);
    if (literal) {
        rule.form = IgnoreRule::Form::Name;
    } else if (pattern[0] == '*' && !has_wildcard(pattern.substr(1))) {
        pattern.erase(0, 1);
        const bool extension =
            !pattern.empty() && pattern[0] == '.' && pattern.find('.', 1) == std::string::npos;
        rule.form = extension ? IgnoreRule::Form::Extension : IgnoreRule::Form::NameSuffix;
    } else {
        rule.form = IgnoreRule::Form::NameGlob;
        rule.needle = longest_plain_run(pattern);
    }
    if (rule.form == IgnoreRule::Form::Name || rule.form == IgnoreRule::Form::Extension) {
        rule.name = FileSystem::from_native(pattern.data(), pattern.size());
    }
    rule.pattern = std::move(pattern);
}

// The rule of one line, already trimmed; false when it can match nothing.
bool compile_line(std::string_view text, IgnoreRule& rule) {
    if (text.starts_with('!')) {
        rule.negated = true;
        text.remove_prefix(1);
    }
    if (text.ends_with('/')) {
        rule.folders_only = true;
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return false;
    }
    if (text.find('/') == std::string_view::npos) {
        compile_name_rule(rule, std::string(text));
        return true;
    }
    // Anchored: relative to the folder of the rules, whether the "/" is at the start or inside.
    if (text.starts_with('/')) {
        text.remove_prefix(1);
    }
    std::string line(text);
    // "**/" and then a last level stands for that level at any depth, which is the same as the
    // level matched against the entry's name.
    if (line.size() > 3 && line.compare(0, 3, "**/") == 0 &&
        line.find('/', 3) == std::string::npos) {
        compile_name_rule(rule, line.substr(3));
        return true;
    }
    if (line.empty()) {
        return false;
    }
    rule.literal_prefix = literal_length(line);
    rule.form = rule.literal_prefix == static_cast<int>(line.size()) ? IgnoreRule::Form::Path
                                                                     : IgnoreRule::Form::PathGlob;
    rule.needle = longest_plain_run(line);
    if (line.find('[') == std::string::npos && line.find("**") == std::string::npos) {
        // Nothing else in a glob crosses or makes a "/": each one of the path is one of the glob.
        rule.slashes = static_cast<int>(std::count(line.begin(), line.end(), '/'));
    }
    rule.pattern = std::move(line);
    return true;
}

// UTF-8, lone surrogates U+DC80 to U+DCFF as their bytes; U+F05C as "\" where native_backslash.
// out holds at least 3 bytes for each unit; returns the bytes written.
std::size_t write_bytes(QStringView text, bool native_backslash, char* out) {
    char* o = out;
    const qsizetype n = text.size();
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
        } else if (c == kNativeBackslash && native_backslash) {
            *o++ = '\\';
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            *o++ = static_cast<char>(c - kNativeByteBase);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            const char32_t u = QChar::surrogateToUcs4(c, p[i + 1]);
            ++i;
            *o++ = static_cast<char>(0xF0 | (u >> 18));
            *o++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Any other lone surrogate goes as its three bytes: no name holds them, so a rule
            // with it matches nothing, as no name of git's could hold it either.
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return static_cast<std::size_t>(o - out);
}

void append_bytes(QStringView text, bool native_backslash, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + 3 * static_cast<std::size_t>(text.size()));
    out.resize(start + write_bytes(text, native_backslash, out.data() + start));
}

}  // namespace

std::string rule_bytes(QStringView text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    append_bytes(text, false, out);
    return out;
}

void append_name_bytes(QStringView name, std::string& out) {
    append_bytes(name, true, out);
}

std::size_t write_name_bytes(QStringView name, char* out) {
    return write_bytes(name, true, out);
}

IgnoreRules IgnoreRules::parse(QStringView text) {
    const std::string bytes = rule_bytes(text);
    auto rules = std::make_shared<std::vector<IgnoreRule>>();
    std::size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.back() == '\r') {
            line.pop_back();
        }
        // git reads a line as a C string: it ends at a NUL byte.
        line.resize(std::min(line.size(), line.find('\0')));
        trim_trailing_spaces(line);
        IgnoreRule rule;
        if (compile_line(line, rule)) {
            rules->push_back(std::move(rule));
        }
    }
    IgnoreRules out;
    if (!rules->empty()) {
        out.rules_ = std::move(rules);
    }
    return out;
}

const std::vector<IgnoreRule>& IgnoreRules::rules() const {
    static const std::vector<IgnoreRule> none;
    return rules_ ? *rules_ : none;
}

}  // namespace quorlin
