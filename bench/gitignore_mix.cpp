/*
 * Builds one fixed ignore-file text in memory and hands it back as a QString. Rules gather in a
 * single vector, group by group, where hand-written lists alternate with numbered filler that
 * brings the vector up to a set size. The order of the groups carries meaning: in ignore files the
 * last matching rule wins, so the negations come after the patterns they reverse. No randomness or
 * outside state goes in, so each call gives the same text.
 */
#include "gitignore_mix.h"

#include <string>
#include <vector>

namespace quorlin::bench {

QString realistic_rules() {
    std::vector<std::string> lines;
    const char* names[] = {"node_modules/",
                           "__pycache__/",
                           ".DS_Store",
                           "Thumbs.db",
                           "desktop.ini",
                           ".idea/",
                           ".vscode/",
                           "*.iml",
                           ".gradle/",
                           "CMakeFiles/",
                           "CMakeCache.txt",
                           "cmake_install.cmake",
                           "Makefile.in",
                           "autom4te.cache/",
                           "config.status",
                           "config.log",
                           "libtool",
                           ".deps/",
                           ".libs/",
                           "venv/",
                           ".venv/",
                           "env/",
                           ".tox/",
                           ".pytest_cache/",
                           ".mypy_cache/",
                           "htmlcov/",
                           ".coverage",
                           "nosetests.xml",
                           "pip-log",
                           ".sass-cache/",
                           "bower_components/",
                           "jspm_packages/",
                           ".npm/",
                           ".eslintcache",
                           ".next/",
                           ".nuxt/",
                           ".cache/",
                           ".parcel-cache/",
                           "Pods/",
                           "DerivedData/",
                           "xcuserdata/",
                           ".bundle/",
                           ".terraform/"};
    for (const char* name : names) {
        lines.emplace_back(name);
    }
    // The bound is a running total, not a count of fillers: after the 43 names above, i runs from
    // 0 to 136. A name added above therefore displaces one filler and leaves the total alone.
    for (int i = 0; lines.size() < 180; ++i) {
        // Every third name ends in a slash and so matches folders only: artifact0/ and artifact3/,
        // but plain artifact1 and artifact2.
        lines.push_back("artifact" + std::to_string(i) + (i % 3 == 0 ? "/" : ""));
    }
    const char* extensions[] = {
        "o",    "a",           "so",      "dylib", "dll", "exe", "obj",  "pyc",
        "pyo",  "class",       "jar",     "war",   "swp", "swo", "tmp",  "bak",
        "orig", "rej",         "suo",     "user",  "pdb", "ilk", "idb",  "gcda",
        "gcno", "lo",          "la",      "mod",   "d",   "dep", "aux",  "toc",
        "fls",  "fdb_latexmk", "synctex", "egg",   "whl", "pid", "seed", "sqlite-journal"};
    for (const char* extension : extensions) {
        lines.push_back(std::string("*.") + extension);
    }
    // The 40 extensions bring the total to 220, so this adds *.x0 to *.x89. The negations at the
    // end reach up to *.x29 and count on those rules being here.
    for (int i = 0; lines.size() < 310; ++i) {
        lines.push_back("*.x" + std::to_string(i));
    }
    const char* anchored[] = {"/build/",
                              "/dist/",
                              "/out/",
                              "/target/",
                              "/bin/",
                              "/obj/",
                              "/coverage/",
                              "/docs/_build/",
                              "/site/",
                              "/public/build/",
                              "/vendor/bundle/",
                              "/tmp/",
                              "/log/",
                              "/.env",
                              "/config/master.key",
                              "/storage/*.key",
                              "/app/assets/builds/*",
                              "/packages/*/lib/"};
    for (const char* path : anchored) {
        lines.emplace_back(path);
    }
    // Starts from 328 rules and adds 92, 23 of each form.
    for (int i = 0; lines.size() < 420; ++i) {
        switch (i % 4) {
            case 0:
                lines.push_back("/gen" + std::to_string(i) + "/");
                break;
            case 1:
                // No leading slash is needed to tie this to the root: a slash before the end of a
                // rule does that as well, here and in the tools/ form below.
                lines.push_back("src/generated" + std::to_string(i) + "/");
                break;
            case 2:
                lines.push_back("/docs/api" + std::to_string(i) + ".html");
                break;
            default:
                lines.push_back("tools/out" + std::to_string(i) + "/cache");
                break;
        }
    }
    const char* wildcards[] = {"*~",
                               "*.py[cod]",
                               "*.sw?",
                               ".#*",
                               "\\#*#",
                               "[Dd]ebug/",
                               "[Bb]in/",
                               "cmake-build-*/",
                               "*.egg-info/",
                               "npm-debug.log*",
                               "yarn-error.log*",
                               "**/.cache/",
                               "**/node_modules/",
                               "*.tar.bz2",
                               "*.[oa]",
                               "*.so.*",
                               "core.[0-9]*",
                               "**/tmp-*/**",
                               "src/**/gen-*",
                               "*.orig.*"};
    for (const char* wildcard : wildcards) {
        lines.emplace_back(wildcard);
    }
    for (int i = 0; lines.size() < 470; ++i) {
        lines.push_back(i % 2 == 0 ? "cache" + std::to_string(i) + "-*"
                                   : "**/scratch" + std::to_string(i) + "/");
    }
    // Fills the last 30 places, i from 0 to 29. The total holds only while the groups before this
    // loop stay within 500 together.
    for (int i = 0; lines.size() < 500; ++i) {
        switch (i % 3) {
            case 0:
                // Takes single names back out of *.o and *.[oa], such as keep0.o.
                lines.push_back("!keep" + std::to_string(i) + ".o");
                break;
            case 1:
                // Names a path below the excluded /dist/. Under git's rules a file cannot be
                // re-included while its parent folder is excluded.
                lines.push_back("!/dist/keep" + std::to_string(i));
                break;
            default:
                // Here i is 2, 5, and so on up to 29, so each one cancels a whole earlier rule:
                // !*.x2 reverses *.x2.
                lines.push_back("!*.x" + std::to_string(i));
                break;
        }
    }
    // Joins the rules in the order they were added, with a newline after the last one too.
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return QString::fromStdString(text);
}

}  // namespace quorlin::bench
