#include "results/name_pattern.h"

namespace quorlin {

NamePattern::NamePattern(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    const bool wild = text.contains(u'*') || text.contains(u'?');
    folded_ = text.toCaseFolded();
    if (!wild) {
        folded_ = u'*' + folded_ + u'*';
    }
}

bool NamePattern::matches(QStringView name) const {
    if (folded_.isEmpty()) {
        return true;
    }
    // The usual walk with one remembered star: on a mismatch the last "*" takes one more
    // character, so no character of the name is tried against more than the pattern's length.
    const char16_t* const p = reinterpret_cast<const char16_t*>(folded_.constData());
    const qsizetype pn = folded_.size();
    const char16_t* const s = name.utf16();
    const qsizetype sn = name.size();
    qsizetype pi = 0;
    qsizetype si = 0;
    qsizetype star = -1;
    qsizetype resume = 0;
    while (si < sn) {
        if (pi < pn && p[pi] == u'*') {
            star = pi++;
            resume = si;
            continue;
        }
        if (pi < pn && (p[pi] == u'?' || p[pi] == QChar::toCaseFolded(s[si]))) {
            ++pi;
            ++si;
            continue;
        }
        if (star < 0) {
            return false;
        }
        pi = star + 1;
        si = ++resume;
    }
    while (pi < pn && p[pi] == u'*') {
        ++pi;
    }
    return pi == pn;
}

}  // namespace quorlin
