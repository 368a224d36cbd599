#include "main_window/twips.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

TEST(Twips, FollowTheLogicalDpi) {
    EXPECT_DOUBLE_EQ(Twips(96).per_pixel(), 15);
    EXPECT_DOUBLE_EQ(Twips(144).per_pixel(), 10);
    EXPECT_DOUBLE_EQ(Twips(192).to_pixels(8850), 1180);
    EXPECT_DOUBLE_EQ(Twips(96).from_pixels(21), 315);
    // The worked example's window at twice the density is twice as many pixels, same proportions.
    EXPECT_EQ(Twips(192).to_rect(120, 5925, 7635, 315), QRect(16, 790, 1018, 42));
}

TEST(Twips, RoundOnlyTheEdgesSoNeighboursStillTouch) {
    const Twips twips(96);
    // 3.5 twips past a pixel edge: the far edge is rounded on its own, not the width.
    const QRect a = twips.to_rect(0, 0, 3637.5, 315);
    const QRect b = twips.to_rect(3637.5, 0, 3637.5, 315);
    EXPECT_EQ(a.right() + 1, b.left());
    EXPECT_EQ(a.width() + b.width(), 485);
    EXPECT_EQ(twips.to_rect(-30, -7, 30, 7), QRect(-2, 0, 2, 0));
}

}  // namespace
}  // namespace quorlin
