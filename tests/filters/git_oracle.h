#pragma once

#include "filters/folder_filter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace quorlin::testing {

// A temporary folder tree made from native bytes, with git run in it as the oracle of what git
// leaves out. git runs with a home of its own and no system or global settings, so nothing of
// the machine's account can change its answers.
class GitSandbox {
public:
    GitSandbox();
    // Removes the tree, also names that are not UTF-8, which QTemporaryDir cannot remove.
    ~GitSandbox();
    GitSandbox(const GitSandbox&) = delete;
    GitSandbox& operator=(const GitSandbox&) = delete;

    bool valid() const { return dir_.isValid(); }
    // The tree's root, native, without a trailing "/".
    std::string root() const { return dir_.path().toStdString() + "/tree"; }
    // A file of the tree (its folders made as needed); relative is native bytes, "/" between.
    void file(const std::string& relative, const std::string& bytes = {}) const;
    void folder(const std::string& relative) const;
    // A file outside the tree, for the user's rules; returns its native path.
    std::string outside_file(const std::string& name, const std::string& bytes) const;

    struct Result {
        int exit_code = -1;
        QByteArray out;
        QByteArray err;
    };
    // Runs git in the root with args, giving it input on standard input.
    Result git(const QStringList& args, const QByteArray& input = {}) const;

    // git init in the root; false when git cannot be run.
    bool init() const;
    // The paths of the entries git leaves out among paths (checked in one git check-ignore).
    std::set<std::string> git_ignored(const std::set<std::string>& paths) const;
    // The files git lists as untracked and not ignored, with excludes_file as core.excludesFile
    // when it is not empty.
    std::set<std::string> git_untracked(const std::string& excludes_file = {}) const;
    // The files git lists as untracked and not ignored by the rules of excludes_file alone: no
    // .gitignore of the tree and no .git/info/exclude.
    std::set<std::string> git_untracked_by(const std::string& excludes_file) const;

private:
    QTemporaryDir dir_;
};

// The names and the rule templates the generated trees are made of.
const std::vector<std::string>& name_pool();
const std::vector<std::string>& rule_templates();

// Trees made from a seed, with a .gitignore in many folders, rules of every form, and the names
// those rules are about (a hidden one among them).
class TreeGenerator {
public:
    explicit TreeGenerator(std::uint32_t seed) : random_(seed) {}

    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }
    const std::string& name() { return name_pool()[below(name_pool().size())]; }

    std::string rule() {
        // Rules that take every name are rare: a tree they empty shows little.
        static const std::vector<std::string> everything = {"*", "!*", "**", "/*", "*/"};
        std::string text = below(25) == 0 ? everything[below(everything.size())]
                                          : rule_templates()[below(rule_templates().size())];
        for (const char* slot : {"{n}", "{m}", "{d}"}) {
            for (std::size_t at; (at = text.find(slot)) != std::string::npos;) {
                text.replace(at, 3, name());
            }
        }
        return text;
    }

    std::string rules(std::uint32_t most) {
        std::string text;
        const std::uint32_t count = 1 + below(most);
        for (std::uint32_t i = 0; i < count; ++i) {
            text += rule();
            text += below(8) == 0 ? "\r\n" : "\n";
        }
        return text;
    }

    void tree(GitSandbox& box, const std::string& folder, int depth) {
        if (below(5) < 2) {
            box.file(folder.empty() ? ".gitignore" : folder + "/.gitignore", rules(6));
        }
        std::set<std::string> taken = {".gitignore"};
        const std::uint32_t entries = 2 + below(7);
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::string& name = this->name();
            if (!taken.insert(name).second) {
                continue;
            }
            std::string path = folder;
            if (!path.empty()) {
                path += '/';
            }
            path += name;
            if (depth < 3 && below(3) == 0) {
                box.folder(path);
                tree(box, path, depth + 1);
            } else {
                box.file(path, name);
            }
        }
    }

private:
    std::mt19937 random_;
};

// What a walk of the tree from the root down keeps, asking a FolderFilter made for each folder
// from its parent's, as a scan does: nothing under a folder that is left out is listed. Hidden
// entries are listed too, so that the whole of git's answer is compared. The .gitignore of
// every folder (not through a link) and .git/info/exclude of the root are read through
// read_rules_file.
struct Walked {
    std::set<std::string> files;    // native relative paths, "/" between
    std::set<std::string> entries;  // files and folders
    QStringList unreadable;         // the rules files that could not be read
};
Walked walk_kept(const std::string& root, const QString& user_rules);

}  // namespace quorlin::testing
