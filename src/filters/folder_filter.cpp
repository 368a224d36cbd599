#include "filters/folder_filter.h"

#include "filters/wildmatch.h"
#include "platform/file_system.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorlin {

namespace {

// The latest rules with one literal: the one that decides for a file, and the one for a folder,
// which the rules for folders only reach too. -1 where none.
struct Literal {
    int file_order = -1;
    bool file_negated = false;
    int folder_order = -1;
    bool folder_negated = false;

    void add(const IgnoreRule& rule, int order) {
        if (!rule.folders_only) {
            file_order = order;
            file_negated = rule.negated;
        }
        folder_order = order;
        folder_negated = rule.negated;
    }
};

struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(QStringView view) const { return qHash(view); }
};
struct ViewEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
};
using LiteralMap = std::unordered_map<QString, Literal, ViewHash, ViewEqual>;

// A rule and its rank in the whole stack: a higher one decides over a lower one.
struct Ranked {
    const IgnoreRule* rule = nullptr;
    int order = 0;
};

// An anchored rule as seen from one folder: where the path below the rule's folder begins in
// this folder's path, and how many levels this folder is below the rule's folder.
struct Anchored {
    const IgnoreRule* rule = nullptr;
    int order = 0;
    std::uint32_t base = 0;
    int level = 0;
};

bool latest_first(const Ranked& a, const Ranked& b) {
    return a.order > b.order;
}

// What decides so far while an entry is asked about.
struct Verdict {
    int order = -1;
    bool negated = false;

    void take(const Literal& literal, bool folder) {
        const int order_here = folder ? literal.folder_order : literal.file_order;
        if (order_here > order) {
            order = order_here;
            negated = folder ? literal.folder_negated : literal.file_negated;
        }
    }
};

void look_up(const LiteralMap& map, QStringView key, bool folder, Verdict& verdict) {
    if (map.empty()) {
        return;
    }
    const auto it = map.find(key);
    if (it != map.end()) {
        verdict.take(it->second, folder);
    }
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           std::memcmp(text.data() + text.size() - end.size(), end.data(), end.size()) == 0;
}

// The bytes of the entry's name, made once per entry and only when a wildcard needs them.
class NameBytes {
public:
    explicit NameBytes(QStringView name) : name_(name) {}

    const std::string& get() {
        if (!made_) {
            thread_local std::string buffer;
            buffer.clear();
            append_name_bytes(name_, buffer);
            bytes_ = &buffer;
            made_ = true;
        }
        return *bytes_;
    }

private:
    QStringView name_;
    const std::string* bytes_ = nullptr;
    bool made_ = false;
};

}  // namespace

struct FolderFilter::Names {
    std::vector<IgnoreRules> sources;  // every source of the stack, which the rules belong to
    LiteralMap names;
    LiteralMap extensions;      // keyed by the extension with its "."
    std::vector<Ranked> globs;  // NameSuffix and NameGlob, the latest first
    int next_order = 0;
    bool git_entries_left_out = false;
    bool has_rules = false;

    // Adds the rules on names of one more source, over all before it.
    void add_source(const IgnoreRules& source) {
        if (source.empty()) {
            return;
        }
        sources.push_back(source);
        has_rules = true;
        for (const IgnoreRule& rule : source.rules()) {
            const int order = next_order++;
            switch (rule.form) {
                case IgnoreRule::Form::Name:
                    names[rule.name].add(rule, order);
                    break;
                case IgnoreRule::Form::Extension:
                    extensions[rule.name].add(rule, order);
                    break;
                case IgnoreRule::Form::NameSuffix:
                case IgnoreRule::Form::NameGlob:
                    globs.push_back(Ranked{&rule, order});
                    break;
                case IgnoreRule::Form::Path:
                case IgnoreRule::Form::PathGlob:
                    break;
            }
        }
        std::sort(globs.begin(), globs.end(), latest_first);
    }
};

struct FolderFilter::Folder {
    std::string path;  // the folder below the root, "/" between levels; "" for the root
    // The anchored rules that may match an entry here or below.
    std::vector<Anchored> reaching;
    // Of those, the literal ones that name an entry of this folder, by that entry's name...
    LiteralMap names;
    // ...and the wildcard ones that may match an entry of this folder, the latest first.
    std::vector<Anchored> globs;

    // The path below the rule's folder of this folder, followed by "/" unless it is the rule's
    // folder itself: what every path of an entry here begins with.
    std::string_view below_base(const Anchored& anchored, std::string& out) const {
        out.clear();
        if (anchored.base < path.size()) {
            out.append(path, anchored.base, std::string::npos);
            out.push_back('/');
        }
        return out;
    }

    // Takes an anchored rule that may reach this folder: kept when it can match here or below,
    // and sorted into what names an entry here.
    void consider(const Anchored& anchored, std::string& scratch) {
        const IgnoreRule& rule = *anchored.rule;
        const std::string_view head = below_base(anchored, scratch);
        const std::size_t compared =
            std::min(head.size(), static_cast<std::size_t>(rule.form == IgnoreRule::Form::Path
                                                               ? rule.pattern.size()
                                                               : rule.literal_prefix));
        if (std::memcmp(rule.pattern.data(), head.data(), compared) != 0) {
            return;
        }
        if (rule.form == IgnoreRule::Form::Path) {
            // The one path it names must lie below this folder.
            if (rule.pattern.size() <= head.size()) {
                return;
            }
            reaching.push_back(anchored);
            if (rule.pattern.find('/', head.size()) == std::string::npos) {
                const std::size_t rest = rule.pattern.size() - head.size();
                names[FileSystem::from_native(rule.pattern.data() + head.size(), rest)].add(
                    rule, anchored.order);
            }
            return;
        }
        if (rule.slashes >= 0 && anchored.level > rule.slashes) {
            return;
        }
        reaching.push_back(anchored);
        if (rule.slashes < 0 || rule.slashes == anchored.level) {
            globs.push_back(anchored);
        }
    }

    // Adds the anchored rules of a source whose folder is this one.
    void add_source(const IgnoreRules& source, int first_order, std::string& scratch) {
        const auto base = static_cast<std::uint32_t>(path.empty() ? 0 : path.size() + 1);
        int order = first_order;
        for (const IgnoreRule& rule : source.rules()) {
            if (rule.form == IgnoreRule::Form::Path || rule.form == IgnoreRule::Form::PathGlob) {
                consider(Anchored{&rule, order, base, 0}, scratch);
            }
            ++order;
        }
    }

    void finish() {
        std::sort(globs.begin(), globs.end(),
                  [](const Anchored& a, const Anchored& b) { return a.order > b.order; });
    }

    // git's match of an anchored glob against the path below the rule's folder: the literal
    // start compared as bytes, the rest as a glob whose "*" and "?" stay within one level.
    bool glob_matches_entry(const Anchored& anchored, const std::string& name) const {
        thread_local std::string text;
        below_base(anchored, text);
        text += name;
        const IgnoreRule& rule = *anchored.rule;
        const auto prefix = static_cast<std::size_t>(rule.literal_prefix);
        if (prefix > text.size() || std::memcmp(rule.pattern.data(), text.data(), prefix) != 0) {
            return false;
        }
        return glob_matches(rule.pattern.c_str() + prefix, text.c_str() + prefix,
                            GlobSlashes::Separate);
    }
};

FolderFilter FolderFilter::for_root(const IgnoreRules& user_rules, const IgnoreRules& info_exclude,
                                    const IgnoreRules& own_rules, GitEntries git_entries) {
    auto names = std::make_shared<Names>();
    names->git_entries_left_out = git_entries == GitEntries::LeftOut;
    auto folder = std::make_shared<Folder>();
    std::string scratch;
    for (const IgnoreRules* source : {&user_rules, &info_exclude, &own_rules}) {
        const int first_order = names->next_order;
        names->add_source(*source);
        folder->add_source(*source, first_order, scratch);
    }
    folder->finish();
    FolderFilter filter;
    filter.names_ = std::move(names);
    filter.folder_ = std::move(folder);
    return filter;
}

FolderFilter FolderFilter::for_subfolder(QStringView name, const IgnoreRules& own_rules) const {
    if (!names_) {
        // Anchored rules read only the part of a path below their own folder, so the path of a
        // folder above the first rules never counts: the subfolder may stand as a root.
        return own_rules.empty()
                   ? FolderFilter()
                   : for_root({}, {}, {}, GitEntries::Listed).for_subfolder(name, own_rules);
    }
    FolderFilter child;
    auto folder = std::make_shared<Folder>();
    folder->path = folder_->path;
    if (!folder->path.empty()) {
        folder->path.push_back('/');
    }
    append_name_bytes(name, folder->path);
    std::string scratch;
    for (Anchored anchored : folder_->reaching) {
        ++anchored.level;
        folder->consider(anchored, scratch);
    }
    if (own_rules.empty()) {
        child.names_ = names_;
    } else {
        auto names = std::make_shared<Names>(*names_);
        const int first_order = names->next_order;
        names->add_source(own_rules);
        folder->add_source(own_rules, first_order, scratch);
        child.names_ = std::move(names);
    }
    folder->finish();
    child.folder_ = std::move(folder);
    return child;
}

bool FolderFilter::keeps_everything() const {
    return !names_ || (!names_->has_rules && !names_->git_entries_left_out);
}

bool FolderFilter::left_out(QStringView name, EntryKind kind) const {
    if (!names_) {
        return false;
    }
    if (names_->git_entries_left_out && name == u".git") {
        return true;
    }
    const bool folder = kind == EntryKind::Folder;
    Verdict verdict;
    look_up(names_->names, name, folder, verdict);
    if (!names_->extensions.empty()) {
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0) {
            look_up(names_->extensions, name.sliced(dot), folder, verdict);
        }
    }
    look_up(folder_->names, name, folder, verdict);

    NameBytes bytes(name);
    for (const Ranked& ranked : names_->globs) {
        if (ranked.order <= verdict.order) {
            break;
        }
        const IgnoreRule& rule = *ranked.rule;
        if (rule.folders_only && !folder) {
            continue;
        }
        const bool matches =
            rule.form == IgnoreRule::Form::NameSuffix
                ? ends_with(bytes.get(), rule.pattern)
                : glob_matches(rule.pattern.c_str(), bytes.get().c_str(), GlobSlashes::Plain);
        if (matches) {
            verdict.order = ranked.order;
            verdict.negated = rule.negated;
            break;
        }
    }
    for (const Anchored& anchored : folder_->globs) {
        if (anchored.order <= verdict.order) {
            break;
        }
        const IgnoreRule& rule = *anchored.rule;
        if (rule.folders_only && !folder) {
            continue;
        }
        if (folder_->glob_matches_entry(anchored, bytes.get())) {
            verdict.order = anchored.order;
            verdict.negated = rule.negated;
            break;
        }
    }
    return verdict.order >= 0 && !verdict.negated;
}

}  // namespace quorlin
