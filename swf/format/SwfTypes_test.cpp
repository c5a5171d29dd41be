#include "SwfTypes.h"

#include <gtest/gtest.h>

// The child's matrix applies first: scaling a translated child moves the translation too.
TEST(SwfTypes, MatrixCompositionAppliesTheChildFirst) {
  TSwfMatrix parent;
  parent.a = 2;
  parent.d = 3;
  TSwfMatrix child;
  child.tx = 10;
  child.ty = 20;
  TSwfMatrix world = parent * child;
  EXPECT_DOUBLE_EQ(world.MapX(1, 1), 22);
  EXPECT_DOUBLE_EQ(world.MapY(1, 1), 63);
  TSwfMatrix other = child * parent;
  EXPECT_DOUBLE_EQ(other.MapX(1, 1), 12);
}

TEST(SwfTypes, MatrixInverseRoundTripsAndRefusesSingular) {
  TSwfMatrix m{0.5, 0.25, -0.75, 2, 100, -40};
  TSwfMatrix inv;
  ASSERT_TRUE(m.Invert(inv));
  TSwfMatrix id = m * inv;
  EXPECT_NEAR(id.a, 1, 1e-12);
  EXPECT_NEAR(id.b, 0, 1e-12);
  EXPECT_NEAR(id.tx, 0, 1e-9);
  TSwfMatrix flat{1, 2, 2, 4, 0, 0};
  EXPECT_FALSE(flat.Invert(inv));
}

TEST(SwfTypes, ColourTransformApplyClampsAndLeavesTransparentAlone) {
  TColorTransform t;
  t.mult[0] = 128;     // half red
  t.mult[1] = 512;     // double green
  t.mult[2] = -256;    // negative blue
  t.add[2] = 300;
  t.add[3] = -55;
  TRgba c = t.Apply({200, 200, 100, 255});
  EXPECT_EQ(c, (TRgba{100, 255, 200, 200}));
  TRgba invisible{10, 20, 30, 0};
  EXPECT_EQ(t.Apply(invisible), invisible);
}

// parent(child(c)) must equal (parent * child)(c) while nothing clamps in between.
TEST(SwfTypes, ColourTransformsComposeDownTheTree) {
  TColorTransform parent, child;
  parent.mult[0] = 128;
  parent.add[0] = 20;
  child.mult[0] = 256;
  child.add[0] = 64;
  TColorTransform both = parent * child;
  EXPECT_EQ(both.mult[0], 128);
  EXPECT_EQ(both.add[0], 20 + 32);
  EXPECT_EQ(both.Apply({100, 0, 0, 255}).r, parent.Apply(child.Apply({100, 0, 0, 255})).r);
  // Unclamped in between: the child pushes red far over 255, the parent halves it back.
  child.add[0] = 400;
  parent.add[0] = 0;
  EXPECT_EQ((parent * child).Apply({100, 0, 0, 255}).r, 250);
}
