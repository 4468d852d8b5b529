// The engine's integer geometry: whole-degree trigonometry, vector angles, and the point lists of curves.
#include "engines/vector/geometry.h"

#include <gtest/gtest.h>

#include "engines/vector/scale.h"

namespace vistrel::vec {
namespace {

// Angles are in tenths of a degree and results are scaled by 10000. The fraction of a degree is
// dropped, so 185 gives the same pair as 180, and negative or full-turn angles wrap.
TEST(VectorGeometry, SinesAndCosinesComeFromTheWholeDegreeTable) {
    struct Case {
        int angle, cos, sin;
    };
    // The table's own entries are pinned, not freshly computed ones: cos 82 is 1391.7 and sin 82
    // is 9902.7 when scaled, yet 1391 and 9903 are expected.
    const Case cases[] = {{0, 10000, 0},       {180, 9510, 3090}, {185, 9510, 3090}, {900, 0, 10000},
                          {1350, -7071, 7071}, {1800, -10000, 0}, {2700, 0, -10000}, {-900, 0, -10000},
                          {3600, 10000, 0},    {820, 1391, 9903}};
    for (const Case& c : cases) {
        EXPECT_EQ(cosTenths(c.angle), c.cos) << c.angle;
        EXPECT_EQ(sinTenths(c.angle), c.sin) << c.angle;
    }
}

TEST(VectorGeometry, AnglesAreCounterClockwiseAsSeenInEitherOrientation) {
    const POINT o{0, 0};
    struct Case {
        POINT to;
        Signs signs;
        int angle;
    };
    // With default signs y grows downwards, so {0, -10} points up the screen at 900. Signs {1, -1}
    // turn y over, and {-1, 1} mirrors x, which brings {-10, 0} to angle 0.
    const Case cases[] = {{{10, 0}, {}, 0},       {{0, -10}, {}, 900},     {{-10, 0}, {}, 1800},
                          {{0, 10}, {}, 2700},    {{0, 10}, {1, -1}, 900}, {{10, -10}, {}, 450},
                          {{-10, 0}, {-1, 1}, 0}, {{10, 10}, {1, -1}, 450}};
    for (const Case& c : cases) EXPECT_EQ(vectorAngle(o, c.to, c.signs), c.angle) << c.to.x << "," << c.to.y;
    // Straight up, the sine is exactly 10000 and nothing is lost. Below, 400 / 0.8090 gives 494
    // instead of 500.
    EXPECT_EQ(vectorLength(o, POINT{0, -500}, {}), 500);
    // Lengths come from the whole-degree angle: 54 degrees where the vector runs at 53.1.
    EXPECT_EQ(vectorLength(o, POINT{300, 400}, {}), 494);
}

TEST(VectorGeometry, EqualRadialsTurnAFullCircleAndAQuarterStaysInItsQuadrant) {
    std::vector<POINT> full;
    const RECT box{0, 0, 200, 200};
    arcToPoints(ArcParams{box, {200, 100}, {200, 100}}, ArcKind::Arc, 0, {}, full);
    EXPECT_GE(full.size(), 360u);
    std::vector<POINT> quarter;
    arcToPoints(ArcParams{box, {200, 100}, {100, 0}}, ArcKind::Arc, 0, {}, quarter);
    // An empty list would let the loop below pass without checking a point.
    ASSERT_FALSE(quarter.empty());
    for (const POINT& p : quarter) {
        EXPECT_GE(p.x, 100);
        EXPECT_LE(p.y, 100);
    }
    std::vector<POINT> clockwise;
    // Same start as the quarter above, opposite direction; y grows downwards, so the lower half
    // has y of at least 100.
    arcToPoints(ArcParams{box, {200, 100}, {100, 200}}, ArcKind::ArcClockwise, 0, {}, clockwise);
    for (const POINT& p : clockwise) EXPECT_GE(p.y, 100) << "clockwise from 3 to 6 o'clock stays below";
}

TEST(VectorGeometry, CurvesFlattenToTheirEndsAndStraightSegmentsToTwoPoints) {
    std::vector<POINT> straight;
    // Each control point lies on its end, so the curve is a straight line.
    flattenBezier({0, 0}, {0, 0}, {30, 30}, {30, 30}, straight);
    EXPECT_EQ(straight.size(), 2u);
    std::vector<POINT> curve;
    flattenBezier({0, 0}, {0, 30}, {30, 30}, {30, 0}, curve);
    ASSERT_EQ(curve.size(), 16u);
    EXPECT_EQ(curve.front(), (POINT{0, 0}));
    EXPECT_EQ(curve.back(), (POINT{30, 0}));
    std::vector<POINT> knots{{0, 0}, {10, 10}, {20, 0}, {30, 10}};
    // Four knots make three segments, each adding three points after the first: 3 * 3 + 1 = 10.
    splineToBezier(knots);
    EXPECT_EQ(knots.size(), 10u);
    EXPECT_EQ(knots[9], (POINT{30, 10}));
}

TEST(VectorGeometry, NoSizeModeDividesByAnEmptyDrawingOrAMissingInch) {
    for (int mode = 2; mode <= 6; ++mode) {
        EXPECT_EQ(baseExtents(ScaleInput{mode, 0, 0, 200, 100, 96, 96}), (POINT{})) << mode;
        // One zero extent is enough to give an empty result.
        EXPECT_EQ(baseExtents(ScaleInput{mode, 100, 0, 200, 100, 96, 96}), (POINT{})) << mode;
    }
    EXPECT_EQ(baseExtents(ScaleInput{2, 300, 200, 100, 100, 0, 0, 96, 96}), (POINT{300, 200}));
    // The 400 by 100 drawing is fitted into 200 by 100 with one factor, the smaller: 200 / 400
    // halves both sides.
    EXPECT_EQ(baseExtents(ScaleInput{3, 400, 100, 200, 100, 96, 96}), (POINT{200, 50}));
    // Both sides are halved to bring 65534 down to 32767, the largest signed 16-bit value.
    EXPECT_EQ(cutExtents(65534, 100), (POINT{32767, 50}));
}

TEST(VectorGeometry, AMetafilePicturesSizeStaysWithinItsExtentsInProportion) {
    // Results are in hundredths of a millimetre: 960 / 96 is 10 inches, or 25400.
    EXPECT_EQ(metafilePictureExtents(960, 480, 96, 96), (POINT{25400, 12700}));
    // A full 16-bit picture at 480 units an inch would be 1.7 metres wide: cut, its aspect kept.
    const POINT big = metafilePictureExtents(32103, 24076, 480, 480);
    EXPECT_EQ(big.x, 32767);
    EXPECT_NEAR(static_cast<double>(big.x) / big.y, 32103.0 / 24076.0, 0.001);
    EXPECT_EQ(metafilePictureExtents(100, 100, 0, -1), (POINT{})) << "no inch, no suggested size";
}

}  // namespace
}  // namespace vistrel::vec
