#include "engine/folder_scan.h"

#include "engine/file_pool.h"
#include "filters/rules_file.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>

namespace quorlin {

namespace {

// The pool's threads do not survive a fork: in a child process (the tests drop privileges in
// one) a task given to the pool might never run, so a scan there lists every folder itself.
std::atomic<bool> forked_child{false};
[[maybe_unused]] const bool kForkWatch =
    pthread_atfork(nullptr, nullptr, [] { forked_child.store(true); }) == 0;

// More than the UTF-16 units of the longest name the system allows (255 bytes).
constexpr qsizetype kNameRoom = 256;

}  // namespace

// One folder of the tree. Its listing belongs to the epoch it was made in: a node listed, or
// being listed, in an older epoch counts as not listed at all.
struct FolderScan::Node {
    enum class State { Queued, Listing, Done };

    Node(QString prefix, FolderFilter parent, QString own_name)
        : full_prefix(std::move(prefix)),
          parent_filter(std::move(parent)),
          name(std::move(own_name)) {}

    const QString full_prefix;  // the folder followed by "\"
    // With filters in force: the filter of the folder's parent and the folder's name, from which
    // the folder's own filter is made each time it is listed; no name for the root.
    const FolderFilter parent_filter;
    const QString name;
    State state = State::Queued;
    std::uint64_t epoch = 0;
    // What its listing found, in listing order: the names of its files one after the other in
    // one string (with the cut of root_len applied), where each name ends, and its subfolders. A
    // folder's files cost one string, not one each, and the list keeps that string as it is.
    QString names;
    std::vector<std::uint32_t> name_ends;
    std::vector<NodePtr> subfolders;
    bool unreadable = false;
    // What the filters left out of the folder's entries, and its rules files that could not be
    // read.
    std::uint32_t files_left_out = 0;
    std::uint32_t folders_left_out = 0;
    QStringList unreadable_rules;

    // Takes what a listing into another node of the same folder found.
    void take_listing(Node& listed) {
        names = std::move(listed.names);
        name_ends = std::move(listed.name_ends);
        subfolders = std::move(listed.subfolders);
        unreadable = listed.unreadable;
        files_left_out = listed.files_left_out;
        folders_left_out = listed.folders_left_out;
        unreadable_rules = std::move(listed.unreadable_rules);
    }
    void forget_listing() {
        names.clear();
        name_ends.clear();
        subfolders.clear();
        files_left_out = 0;
        folders_left_out = 0;
        unreadable_rules.clear();
    }
};

FolderScan::FolderScan(const FileSystem& fs, const QString& folder, qsizetype root_len,
                       const QString& pattern, ScanHooks hooks, int helpers, ScanFilters filters)
    : fs_(fs),
      root_len_(root_len),
      pattern_(pattern),
      hooks_(std::move(hooks)),
      helpers_(forked_child.load() ? 0 : std::max(0, helpers)),
      filters_(std::move(filters)),
      filtered_(filters_.in_force()),
      root_(make_node(folder + u'\\')) {
    if (hooks_.holds) {
        holds_ = hooks_.holds();
    }
    if (helpers_ > 0) {
        std::unique_lock lock(mutex_);
        work_.push_back(root_);
        active_ = 1;
        lock.unlock();
        start_helpers(1);
    }
}

FolderScan::~FolderScan() {
    cancel();
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return active_ == 0; });
}

void FolderScan::cancel() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    cancelled_.store(true, std::memory_order_relaxed);
    work_.clear();
}

FolderScan::NodePtr FolderScan::make_node(const QString& full_prefix,
                                          const FolderFilter& parent_filter,
                                          const QString& name) const {
    return std::make_shared<Node>(full_prefix, parent_filter, name);
}

void FolderScan::list(Node& node) const {
    // The relative path is the full path less its first root_len characters. The folder starts
    // with the root, so this cuts inside the prefix; a root_len past the prefix cuts into the
    // names, which the loop below follows as well.
    const QString& full_prefix = node.full_prefix;
    const qsizetype name_cut = root_len_ - std::min(root_len_, full_prefix.size());
    // Without filters in force every entry is kept and nothing is asked.
    const FolderFilter filter = filtered_ ? filter_of(node) : FolderFilter();
    const bool ask = filtered_ && !filter.keeps_everything();

    // One listing gives the folder's files and its subfolders: the same two sequences, in the
    // same listing order, as a listing of files followed by a listing of folders, for half the
    // reads of the folder.
    FileSystem::Listing entries = fs_.start_files_and_folders(
        full_prefix + pattern_, filters_.compare_hidden ? FileSystem::HiddenEntries::Listed
                                                        : FileSystem::HiddenEntries::Skipped);
    while (entries.advance()) {
        if (cancelled_.load(std::memory_order_relaxed)) {
            // Nobody takes this listing: the helper leaves it unfinished.
            break;
        }
        if ((entries.attributes() & FileSystem::kDirectory) == 0) {
            const qsizetype start = node.names.size();
            // The listing reserves room for each name it appends, exactly; room made here ahead
            // of it, growing by half, keeps that from copying the names at every file.
            if (node.names.capacity() - start <= kNameRoom) {
                node.names.reserve(start + std::max(start / 2, kNameRoom) + 1);
            }
            entries.append_name(node.names);
            if (ask && filter.left_out(QStringView(node.names).sliced(start), EntryKind::File)) {
                node.names.truncate(start);
                ++node.files_left_out;
                continue;
            }
            if (name_cut > 0) {
                node.names.remove(start, std::min(name_cut, node.names.size() - start));
            }
            // A folder's names are far from 4 G characters: no system lets one hold so many.
            node.name_ends.push_back(static_cast<std::uint32_t>(node.names.size()));
            continue;
        }
        // The file system layer holds a native "\" of a name as another character, so a name is
        // always one level.
        QString name = entries.name();
        if (ask && filter.left_out(name, EntryKind::Folder)) {
            ++node.folders_left_out;
            continue;
        }
        node.subfolders.push_back(make_node(full_prefix + name + u'\\', filter, name));
    }
    // The names are kept for the whole run: no room left over.
    node.names.squeeze();
    node.unreadable = entries.failed();
}

IgnoreRules FolderScan::rules_of(Node& node, const QString& file, bool link_followed) const {
    const RulesFile read =
        read_rules_file(fs_, file, link_followed ? RulesLink::Followed : RulesLink::Refused);
    if (read.outcome == RulesFile::Outcome::Unreadable) {
        node.unreadable_rules << file;
    }
    return IgnoreRules::parse(read.text);
}

FolderFilter FolderScan::filter_of(Node& node) const {
    const bool root = node.name.isEmpty();
    IgnoreRules info_exclude;
    IgnoreRules own;
    if (filters_.use_gitignore) {
        // git reads the root's exclude file through a link, and no .gitignore through one.
        if (root) {
            info_exclude =
                rules_of(node, node.full_prefix + QStringLiteral(".git\\info\\exclude"), true);
        }
        own = rules_of(node, node.full_prefix + QStringLiteral(".gitignore"), false);
    }
    if (root) {
        return FolderFilter::for_root(
            filters_.user_rules, info_exclude, own,
            filters_.use_gitignore ? GitEntries::LeftOut : GitEntries::Listed);
    }
    return node.parent_filter.for_subfolder(node.name, own);
}

int FolderScan::publish(const NodePtr& node) {
    node->state = Node::State::Done;
    if (helpers_ == 0) {
        return 0;
    }
    // The first subfolder goes on top: the helpers follow the scan's own order.
    for (auto it = node->subfolders.rbegin(); it != node->subfolders.rend(); ++it) {
        work_.push_back(*it);
    }
    done_.notify_all();
    const int wanted = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(helpers_ - active_), work_.size()));
    active_ += wanted;
    return wanted;
}

void FolderScan::start_helpers(int count) {
    for (int i = 0; i < count; ++i) {
        start_on_file_pool([this] { helper(); });
    }
}

void FolderScan::helper() {
    for (;;) {
        NodePtr node;
        std::uint64_t epoch = 0;
        {
            std::unique_lock lock(mutex_);
            if (!stopping_) {
                node = next_queued();
            }
            if (!node) {
                // A helper that finds nothing to do ends rather than wait: it never holds a
                // thread of the pool that other work could use.
                if (--active_ == 0) {
                    ended_.notify_all();
                }
                return;
            }
            epoch = epoch_;
            node->state = Node::State::Listing;
            node->epoch = epoch;
        }
        // Listed into a node of its own: the folder's node may be queued afresh meanwhile.
        const NodePtr listed = make_node(node->full_prefix, node->parent_filter, node->name);
        list(*listed);
        int more = 0;
        bool published = false;
        {
            std::unique_lock lock(mutex_);
            if (epoch == epoch_ && !stopping_) {
                node->take_listing(*listed);
                more = publish(node);
                published = true;
            }
        }
        if (published && hooks_.listed_ahead) {
            hooks_.listed_ahead(node->full_prefix);
        }
        start_helpers(more);
    }
}

void FolderScan::take(const NodePtr& node) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (node->epoch != epoch_ || node->state == Node::State::Queued) {
            // No helper has begun it: taking it now is quicker than waiting for one.
            list_here(node, lock);
            return;
        }
        if (node->state == Node::State::Done) {
            return;
        }
        // A helper is at it. Rather than wait, this thread lists the next folder that no helper
        // has begun, so that the two do not take turns at the same folder.
        NodePtr other = next_queued();
        if (!other) {
            done_.wait(lock, [&node] { return node->state == Node::State::Done; });
            return;
        }
        list_here(other, lock);
    }
}

FolderScan::NodePtr FolderScan::next_queued() {
    // Folders already taken up in this epoch stay where they are.
    while (!work_.empty() && work_.back()->epoch == epoch_ &&
           work_.back()->state != Node::State::Queued) {
        work_.pop_back();
    }
    if (work_.empty()) {
        return nullptr;
    }
    NodePtr node = std::move(work_.back());
    work_.pop_back();
    return node;
}

void FolderScan::list_here(const NodePtr& node, std::unique_lock<std::mutex>& lock) {
    node->state = Node::State::Listing;
    node->epoch = epoch_;
    node->forget_listing();
    lock.unlock();
    list(*node);
    lock.lock();
    const int more = publish(node);
    if (more > 0) {
        lock.unlock();
        start_helpers(more);
        lock.lock();
    }
}

void FolderScan::drop_ahead(const NodePtr& next, const std::vector<Frame>& frames) {
    std::unique_lock lock(mutex_);
    // The listings of older epochs no longer count; the folders still to come are queued again,
    // the nearest on top.
    ++epoch_;
    work_.clear();
    for (const Frame& frame : frames) {
        const std::vector<NodePtr>& subfolders = frame.node->subfolders;
        for (std::size_t j = subfolders.size(); j > frame.next; --j) {
            work_.push_back(subfolders[j - 1]);
        }
    }
    work_.push_back(next);
    const int wanted = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(helpers_ - active_), work_.size()));
    active_ += wanted;
    lock.unlock();
    start_helpers(wanted);
}

void FolderScan::free_spent(std::vector<NodePtr>& spent) const {
    if (helpers_ == 0) {
        spent.clear();
        return;
    }
    // Most of a folder's memory was made by the helper that listed it: a helper frees it too,
    // after any other work, rather than this thread, which would take that helper's heap.
    auto batch = std::make_shared<std::vector<NodePtr>>(std::move(spent));
    spent.clear();
    start_on_file_pool([batch] { batch->clear(); }, -1);
}

bool FolderScan::collect(PathList& list) {
    std::vector<Frame> frames;
    // Folders the walk has left, freed a batch at a time.
    std::vector<NodePtr> spent;
    NodePtr next = root_;
    const auto abandoned = [this] {
        if (!hooks_.abandon || !hooks_.abandon()) {
            return false;
        }
        cancel();
        return true;
    };
    for (;;) {
        if (hooks_.progress) {
            hooks_.progress();
        }
        if (abandoned()) {
            return false;
        }
        if (hooks_.holds) {
            const std::uint64_t holds = hooks_.holds();
            if (holds != holds_) {
                holds_ = holds;
                if (helpers_ > 0) {
                    drop_ahead(next, frames);
                }
            }
        }
        take(next);
        // The listing is the scan's own from here on: no helper touches a node once it is done.
        if (hooks_.rules_unreadable) {
            for (const QString& file : next->unreadable_rules) {
                hooks_.rules_unreadable(file);
            }
        }
        left_out_.files += next->files_left_out;
        left_out_.folders += next->folders_left_out;
        if (next->unreadable && hooks_.unreadable) {
            hooks_.unreadable(next->full_prefix.chopped(1));
        }
        // Every file of the folder has the folder's relative prefix as its folder piece.
        const QStringView full_prefix(next->full_prefix);
        list.append_names(full_prefix.sliced(std::min(root_len_, full_prefix.size())),
                          std::move(next->names), next->name_ends);
        next->names = QString();
        next->name_ends = {};
        frames.push_back(Frame{std::move(next), 0});
        if (abandoned()) {
            return false;
        }

        // The next folder of the walk: the first subfolder not yet visited of the innermost
        // open folder.
        while (!frames.empty() && frames.back().next == frames.back().node->subfolders.size()) {
            spent.push_back(std::move(frames.back().node));
            frames.pop_back();
        }
        if (spent.size() >= kSpentBatch || frames.empty()) {
            free_spent(spent);
        }
        if (frames.empty()) {
            return true;
        }
        // Taken out of its parent, so that a folder is freed once the walk has left it.
        Frame& frame = frames.back();
        next = std::move(frame.node->subfolders[frame.next++]);
    }
}

}  // namespace quorlin
