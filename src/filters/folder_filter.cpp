#include "filters/folder_filter.h"

#include "filters/wildmatch.h"
#include "platform/file_system.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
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

// A hash of a name's UTF-16 units, four at a time, never 0.
std::uint64_t name_hash(QStringView name) {
    const char16_t* p = name.utf16();
    const auto n = static_cast<std::size_t>(name.size());
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    std::uint64_t word = 0;
    for (std::size_t shift = 0; i < n; ++i, shift += 16) {
        word |= std::uint64_t{p[i]} << shift;
    }
    h = (h ^ word) * 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    return h | 1;
}

// The literals of a set of rules, by name: an open table whose hashes lie in an array of their
// own, so that a lookup of a name that is not there reads a few words of it and compares no
// name. It is built once and then only read.
class LiteralTable {
public:
    bool empty() const { return count_ == 0; }

    Literal& at(const QString& key) {
        if (2 * (count_ + 1) > hashes_.size()) {
            grow();
        }
        const std::uint64_t hash = name_hash(key);
        const std::size_t i = probe(key, hash);
        if (hashes_[i] == 0) {
            hashes_[i] = hash;
            entries_[i].key = key;
            ++count_;
        }
        return entries_[i].value;
    }

    const Literal* find(QStringView key, std::uint64_t hash) const {
        if (count_ == 0) {
            return nullptr;
        }
        const std::size_t i = probe(key, hash);
        return hashes_[i] != 0 ? &entries_[i].value : nullptr;
    }

private:
    struct Entry {
        QString key;
        Literal value;
    };

    // The slot of key, or the empty one where it would go.
    std::size_t probe(QStringView key, std::uint64_t hash) const {
        const std::size_t mask = hashes_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            if (hashes_[i] == 0 || (hashes_[i] == hash && entries_[i].key == key)) {
                return i;
            }
        }
    }

    void grow() {
        std::vector<std::uint64_t> old_hashes = std::move(hashes_);
        std::vector<Entry> old_entries = std::move(entries_);
        const std::size_t size = std::max<std::size_t>(16, 2 * old_hashes.size());
        hashes_.assign(size, 0);
        entries_.assign(size, Entry{});
        for (std::size_t j = 0; j < old_hashes.size(); ++j) {
            if (old_hashes[j] != 0) {
                const std::size_t i = probe(old_entries[j].key, old_hashes[j]);
                hashes_[i] = old_hashes[j];
                entries_[i] = std::move(old_entries[j]);
            }
        }
    }

    std::vector<std::uint64_t> hashes_;  // 0 for an empty slot
    std::vector<Entry> entries_;
    std::size_t count_ = 0;
};

// A rule on names and its rank in the whole stack: a higher one decides over a lower one.
struct Ranked {
    const IgnoreRule* rule = nullptr;
    int order = 0;
    // A glob "*" and then a part of fixed length: that part matched against the name's last
    // bytes, which is all the "*" leaves to match. -1 for other globs.
    int tail_width = -1;
};

// An anchored rule as seen from one folder: where the path below the rule's folder begins in
// this folder's path, and how many levels this folder is below the rule's folder.
struct Anchored {
    const IgnoreRule* rule = nullptr;
    int order = 0;
    std::uint32_t base = 0;
    int level = 0;
};

// The part of one folder's path below the folder of a source of anchored rules, made once for all
// the rules of that source (they share its base), as a folder is made.
struct HeadCache {
    std::uint32_t base = UINT32_MAX;
    std::string text;
};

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

void look_up(const LiteralTable& table, QStringView key, bool folder, Verdict& verdict) {
    if (table.empty()) {
        return;
    }
    if (const Literal* literal = table.find(key, name_hash(key))) {
        verdict.take(*literal, folder);
    }
}

// The bytes of the entry's name, made once per entry and only when a wildcard needs them: on the
// stack for any name a system allows.
class NameBytes {
public:
    explicit NameBytes(QStringView name) : name_(name) {}
    NameBytes(const NameBytes&) = delete;
    NameBytes& operator=(const NameBytes&) = delete;

    // NUL-terminated.
    const char* data() {
        make();
        return data_;
    }
    std::size_t size() {
        make();
        return size_;
    }

private:
    void make() {
        if (data_ != nullptr) {
            return;
        }
        const auto room = 3 * static_cast<std::size_t>(name_.size()) + 1;
        char* out = room <= sizeof(stack_) ? stack_ : (heap_.resize(room), heap_.data());
        size_ = write_name_bytes(name_, out);
        out[size_] = '\0';
        data_ = out;
    }

    QStringView name_;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    char stack_[1024];
    std::string heap_;
};

// Whether a rule on names that no lookup decides matches the name's bytes.
bool name_matches(const Ranked& ranked, NameBytes& name) {
    const IgnoreRule& rule = *ranked.rule;
    const std::size_t size = name.size();
    if (rule.form == IgnoreRule::Form::NameSuffix) {
        const std::string& end = rule.pattern;
        return size >= end.size() &&
               std::memcmp(name.data() + size - end.size(), end.data(), end.size()) == 0;
    }
    if (ranked.tail_width >= 0) {
        const auto width = static_cast<std::size_t>(ranked.tail_width);
        return size >= width && glob_matches(rule.pattern.c_str() + 1, name.data() + size - width,
                                             GlobSlashes::Plain);
    }
    if (!rule.needle.empty() &&
        std::string_view(name.data(), size).find(rule.needle) == std::string_view::npos) {
        return false;
    }
    return glob_matches(rule.pattern.c_str(), name.data(), GlobSlashes::Plain);
}

}  // namespace

struct FolderFilter::Names {
    std::vector<IgnoreRules> sources;  // every source of the stack, which the rules belong to
    LiteralTable names;
    LiteralTable extensions;  // keyed by the extension with its "."
    // The rules on names that a lookup does not decide, each list the latest first: those that
    // test the name's end (NameSuffix, and globs of "*" and then a part of fixed length) by the
    // last bytes they allow, the other globs that begin with a byte they match by the first
    // bytes they allow, and the rest.
    std::array<std::vector<Ranked>, 256> by_last_byte;
    std::array<std::vector<Ranked>, 256> by_first_byte;
    std::vector<Ranked> other_globs;
    bool has_globs = false;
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
                    names.at(rule.name).add(rule, order);
                    break;
                case IgnoreRule::Form::Extension:
                    extensions.at(rule.name).add(rule, order);
                    break;
                case IgnoreRule::Form::NameSuffix:
                    // "*" alone ends every name.
                    add_by_byte(by_last_byte, Ranked{&rule, order},
                                rule.pattern.empty()
                                    ? std::string("?")
                                    : "\\" + rule.pattern.substr(rule.pattern.size() - 1));
                    break;
                case IgnoreRule::Form::NameGlob:
                    add_glob(rule, order);
                    break;
                case IgnoreRule::Form::Path:
                case IgnoreRule::Form::PathGlob:
                    break;
            }
        }
        const auto latest_first = [](const Ranked& a, const Ranked& b) {
            return a.order > b.order;
        };
        std::sort(other_globs.begin(), other_globs.end(), latest_first);
        has_globs = !other_globs.empty();
        for (auto* buckets : {&by_last_byte, &by_first_byte}) {
            for (std::vector<Ranked>& list : *buckets) {
                std::sort(list.begin(), list.end(), latest_first);
                has_globs = has_globs || !list.empty();
            }
        }
    }

    // Files the rule under every byte that token, one byte long, matches.
    static void add_by_byte(std::array<std::vector<Ranked>, 256>& buckets, Ranked ranked,
                            const std::string& token) {
        for (int byte = 1; byte < 256; ++byte) {
            const char text[2] = {static_cast<char>(byte), '\0'};
            if (glob_matches(token.c_str(), text, GlobSlashes::Plain)) {
                buckets[static_cast<std::size_t>(byte)].push_back(ranked);
            }
        }
    }

    void add_glob(const IgnoreRule& rule, int order) {
        const char* pattern = rule.pattern.c_str();
        if (*pattern != '*') {
            if (const char* end = glob_token_end(pattern)) {
                add_by_byte(by_first_byte, Ranked{&rule, order}, std::string(pattern, end));
                return;
            }
        } else {
            // "*" and then tokens of one byte each: what the "*" leaves is the name's last bytes.
            int width = 0;
            const char* last = nullptr;
            const char* token = pattern + 1;
            while (*token != '\0') {
                const char* end = glob_token_end(token);
                if (end == nullptr) {
                    width = -1;
                    break;
                }
                last = token;
                token = end;
                ++width;
            }
            if (width > 0) {
                add_by_byte(by_last_byte, Ranked{&rule, order, width}, std::string(last, token));
                return;
            }
        }
        other_globs.push_back(Ranked{&rule, order});
    }
};

struct FolderFilter::Folder {
    std::string path;  // the folder below the root, "/" between levels; "" for the root
    // The anchored rules that may match an entry here or below.
    std::vector<Anchored> reaching;
    // Of those, the literal ones that name an entry of this folder, by that entry's name...
    LiteralTable names;
    // ...and the wildcard ones that may match an entry of this folder, the latest first, each
    // with what every path of an entry here begins with (below_base).
    struct Glob {
        Anchored anchored;
        std::string head;
        // The rule's needle is in the head: an entry's name need not hold it.
        bool needle_in_head = false;
    };
    std::vector<Glob> globs;

    // The path below the rule's folder of this folder, followed by "/" unless it is the rule's
    // folder itself: what every path of an entry here begins with.
    std::string_view below_base(const Anchored& anchored, HeadCache& cache) const {
        if (cache.base != anchored.base) {
            cache.base = anchored.base;
            cache.text.clear();
            if (anchored.base < path.size()) {
                cache.text.append(path, anchored.base, std::string::npos);
                cache.text.push_back('/');
            }
        }
        return cache.text;
    }

    // Takes an anchored rule that may reach this folder: kept when it can match here or below,
    // and sorted into what names an entry here.
    void consider(const Anchored& anchored, HeadCache& scratch) {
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
                names.at(FileSystem::from_native(rule.pattern.data() + head.size(), rest))
                    .add(rule, anchored.order);
            }
            return;
        }
        if (rule.slashes >= 0 && anchored.level > rule.slashes) {
            return;
        }
        reaching.push_back(anchored);
        if (rule.slashes < 0 || rule.slashes == anchored.level) {
            Glob glob{anchored, std::string(head), false};
            glob.needle_in_head = glob.head.find(rule.needle) != std::string::npos;
            globs.push_back(std::move(glob));
        }
    }

    // Adds the anchored rules of a source whose folder is this one.
    void add_source(const IgnoreRules& source, int first_order, HeadCache& scratch) {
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
                  [](const Glob& a, const Glob& b) { return a.anchored.order > b.anchored.order; });
    }

    // git's match of an anchored glob against the path below the rule's folder: the literal
    // start compared as bytes, the rest as a glob whose "*" and "?" stay within one level.
    static bool glob_matches_entry(const Glob& glob, NameBytes& name) {
        const IgnoreRule& rule = *glob.anchored.rule;
        // The needle holds no "/" and the head ends with one: the needle is in one or the other.
        if (!glob.needle_in_head &&
            std::string_view(name.data(), name.size()).find(rule.needle) == std::string::npos) {
            return false;
        }
        thread_local std::string text;
        text.assign(glob.head);
        text.append(name.data(), name.size());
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
    HeadCache scratch;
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
    HeadCache scratch;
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
        qsizetype dot = name.size();
        while (dot > 0 && name[dot - 1] != u'.') {
            --dot;
        }
        if (dot > 0) {
            look_up(names_->extensions, name.sliced(dot - 1), folder, verdict);
        }
    }
    look_up(folder_->names, name, folder, verdict);

    NameBytes bytes(name);
    if (names_->has_globs) {
        const auto try_rules = [&](const std::vector<Ranked>& list) {
            for (const Ranked& ranked : list) {
                if (ranked.order <= verdict.order) {
                    return;
                }
                const IgnoreRule& rule = *ranked.rule;
                if (rule.folders_only && !folder) {
                    continue;
                }
                if (name_matches(ranked, bytes)) {
                    verdict.order = ranked.order;
                    verdict.negated = rule.negated;
                    return;
                }
            }
        };
        try_rules(names_->other_globs);
        const std::size_t size = bytes.size();
        if (size > 0) {
            const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
            try_rules(names_->by_last_byte[data[size - 1]]);
            try_rules(names_->by_first_byte[data[0]]);
        }
    }
    for (const Folder::Glob& glob : folder_->globs) {
        if (glob.anchored.order <= verdict.order) {
            break;
        }
        const IgnoreRule& rule = *glob.anchored.rule;
        if (rule.folders_only && !folder) {
            continue;
        }
        if (Folder::glob_matches_entry(glob, bytes)) {
            verdict.order = glob.anchored.order;
            verdict.negated = rule.negated;
            break;
        }
    }
    return verdict.order >= 0 && !verdict.negated;
}

}  // namespace quorlin
