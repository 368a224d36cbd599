#pragma once

#include "engine/compare_state.h"
#include "filters/filter_options.h"
#include "filters/folder_filter.h"
#include "filters/ignore_rules.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quorlin {

// What a scan leaves out of its tree: the entries its rules leave out (FolderFilter), with the
// rules of every folder's own .gitignore and of the root's .git/info/exclude over the user's when
// use_gitignore, and hidden entries unless compare_hidden. The default lists what a scan always
// listed: it reads no rules and asks nothing about any entry.
struct ScanFilters {
    IgnoreRules user_rules;
    bool use_gitignore = false;
    bool compare_hidden = false;

    static ScanFilters of(const FilterOptions& options) {
        return {IgnoreRules::parse(options.rules), options.use_gitignore, options.compare_hidden};
    }
    bool in_force() const { return use_gitignore || compare_hidden || !user_rules.empty(); }
};

// What the filters left out of a scan: the files, and the folders, each of which counts once
// whatever it holds. Entries that are never listed (hidden ones unless they are compared, system
// entries) are not counted: no filter left them out.
struct LeftOut {
    qint64 files = 0;
    qint64 folders = 0;
};

// What a scan tells the run around it and asks of it. Every member may be empty.
struct ScanHooks {
    // Called once per folder, at its turn and before its entries are taken; the run lets the
    // window repaint there.
    std::function<void()> progress;
    // A count that moves whenever something held the run (UiServices::holds). Once it has moved,
    // every folder listed ahead and not yet taken is listed again at its turn, so a folder the
    // user changed meanwhile is read as it is now.
    std::function<std::uint64_t()> holds;
    // Called at its turn for each folder that exists but cannot be listed (no permission, a path
    // longer than the system allows, an I/O error), with its full path without the final "\".
    std::function<void(const QString& folder)> unreadable;
    // Called at its folder's turn, before unreadable, for each file of rules (a .gitignore, the
    // root's .git/info/exclude) that is there but cannot be read, with its full path. The folder
    // is scanned without those rules.
    std::function<void(const QString& file)> rules_unreadable;
    // Asked at each folder's turn, right after progress, and again once the folder's files are
    // in the list: true ends the scan there, the rest of the tree neither listed nor waited for.
    std::function<bool()> abandon;
    // Called on a helper thread each time a helper has listed a folder ahead, with the folder's
    // full path followed by "\", so that a test can wait for the helpers to be ahead.
    std::function<void(const QString& folder_prefix)> listed_ahead;
};

// The scan of one root: the relative path of every file in the folder and, recursively, in all
// its subfolders, in this order: the folder's own files in listing order, then each subfolder in
// listing order, depth first. A relative path is the full path less its first root_len
// characters, so it begins with "\" when root_len is the root's length. Every step that fails is
// skipped; a folder that exists but cannot be listed is reported through hooks.unreadable. Links
// to folders are not descended into, and neither are folders whose native name holds "\", which
// no path of the program can reach.
//
// Helper threads of the file pool list folders ahead of the scan's turn: each folder in one read,
// its files and its subfolders, which gives them the subfolders to list next. The thread that
// calls collect() takes the listings in the order above; it lists a folder itself when no helper
// has begun it, and while a helper is at the one it needs it lists the next one no helper has
// begun. It alone calls the hooks other than listed_ahead. A folder listed ahead is seen as it was
// when it was listed, unless hooks.holds moved since. With no helpers (one core, or a process
// forked from one that had them) the calling thread lists every folder at its turn.
//
// With filters in force, each folder's filter is made from its parent's when the folder is
// listed, its own .gitignore read then too, and every entry is asked about before it is kept: a
// folder left out is never listed, and nothing under it is read. Filters are values: the helpers
// use copies of them.
class FolderScan {
public:
    // Helpers begin listing at once. The hooks are kept for the whole scan.
    FolderScan(const FileSystem& fs, const QString& folder, qsizetype root_len,
               const QString& pattern, ScanHooks hooks, int helpers, ScanFilters filters = {});
    // Stops the helpers and waits for those at work, each of which leaves the folder it is
    // listing at its next entry: none outlives the scan.
    ~FolderScan();
    FolderScan(const FolderScan&) = delete;
    FolderScan& operator=(const FolderScan&) = delete;

    // Appends every relative path to list, in the scan's order. Called once. False when
    // hooks.abandon ended the scan; the list then holds the paths of the folders taken so far.
    bool collect(PathList& list);
    // Tells the helpers to stop, without waiting for them: each leaves the folder it is listing
    // at its next entry, and none begins another. The scan takes nothing more after it.
    void cancel();
    // What the filters left out of the folders taken so far.
    LeftOut left_out() const { return left_out_; }

private:
    struct Node;
    using NodePtr = std::shared_ptr<Node>;
    // The open folders of the walk: each with the next of its subfolders to visit.
    struct Frame {
        NodePtr node;
        std::size_t next = 0;
    };

    // A node of the folder full_prefix, whose filter is made from parent_filter for name.
    NodePtr make_node(const QString& full_prefix, const FolderFilter& parent_filter = {},
                      const QString& name = {}) const;
    // Lists node into itself; the caller marked it as being listed.
    void list(Node& node) const;

    // The filter of node's own entries, with the rules files it reads for it.
    FolderFilter filter_of(Node& node) const;
    IgnoreRules rules_of(Node& node, const QString& file, bool link_followed) const;
    // Publishes what list() found: the node is done and its subfolders wait for a helper.
    // Returns how many helpers to start. Called under the lock.
    int publish(const NodePtr& node);
    // Starts count helper tasks on the file pool.
    void start_helpers(int count);
    void helper();
    // Takes node at its turn: listed by a helper, or by this thread when none has begun it.
    void take(const NodePtr& node);
    // The nearest folder to list that nobody has begun, taken off the work; called under the lock.
    NodePtr next_queued();
    // Lists node on this thread and publishes it; called, and returns, under the lock.
    void list_here(const NodePtr& node, std::unique_lock<std::mutex>& lock);
    // Frees the folders the walk has left, on a helper when there are helpers.
    void free_spent(std::vector<NodePtr>& spent) const;
    static constexpr std::size_t kSpentBatch = 1024;
    // Forgets every listing of the folders not yet taken (next and those after it in the walk)
    // and queues them again, nearest first.
    void drop_ahead(const NodePtr& next, const std::vector<Frame>& frames);

    const FileSystem& fs_;
    const qsizetype root_len_;
    const QString pattern_;
    const ScanHooks hooks_;
    const int helpers_;
    const ScanFilters filters_;
    const bool filtered_;
    NodePtr root_;
    LeftOut left_out_;
    std::uint64_t holds_ = 0;

    std::mutex mutex_;
    std::condition_variable done_;   // a folder the scan waits for was listed
    std::condition_variable ended_;  // the last helper task ended
    std::vector<NodePtr> work_;      // folders to list, the nearest to the scan's turn last
    std::uint64_t epoch_ = 0;        // moves when listings ahead are dropped
    int active_ = 0;                 // helper tasks started and not yet ended
    bool stopping_ = false;
    // Set with stopping_, and read by a listing at every entry, without the lock.
    std::atomic<bool> cancelled_{false};
};

}  // namespace quorlin
