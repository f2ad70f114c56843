#include "notation/smufl.h"
#include "qt_app.h"
#include "view/music_font.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace corvanta::notation {
namespace {

[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

TEST(MusicFont, RegistersUnderTheFamilyTheGlyphsName)
{
    const auto family = view::registerMusicFont();
    ASSERT_TRUE(family.ok()) << family.error().text();
    EXPECT_EQ(*family, kMusicFontFamily);
    EXPECT_TRUE(QFontDatabase::families().contains(QString::fromStdString(*family)));
    EXPECT_NE(view::musicFontNotice().find("SIL Open Font License"), std::string_view::npos);
}

// The code points come from our own list and the boxes from the font's metadata: a code point
// that names another glyph shows as ink where the metadata says there is none.
TEST(MusicFont, EveryCodePointDrawsTheInkItsMetadataDescribes)
{
    const auto bytes = view::musicFontData();
    // An em of 400 pixels: 100 pixels to the staff space.
    constexpr double kPerSpace = 100;
    QRawFont raw(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<qsizetype>(bytes.size())),
                 kStaffSpacesPerEm * kPerSpace);
    ASSERT_TRUE(raw.isValid());
    for (std::size_t i = 0; i < kGlyphCount; ++i) {
        const GlyphMetrics& m = metricsOf(static_cast<Glyph>(i));
        const char32_t code = m.codepoint;
        const auto indexes = raw.glyphIndexesForString(QString::fromUcs4(&code, 1));
        ASSERT_EQ(indexes.size(), 1) << m.name;
        ASSERT_NE(indexes[0], 0u) << m.name << " is not in the font";
        const QRectF ink = raw.boundingRect(indexes[0]);
        // Outline boxes and the metadata's boxes differ by a few hundredths of a space.
        constexpr double kTolerance = 0.1 * kPerSpace;
        EXPECT_NEAR(ink.left(), m.boxSW.x * kPerSpace, kTolerance) << m.name;
        EXPECT_NEAR(ink.right(), m.boxNE.x * kPerSpace, kTolerance) << m.name;
        EXPECT_NEAR(ink.top(), -m.boxNE.y * kPerSpace, kTolerance) << m.name;
        EXPECT_NEAR(ink.bottom(), -m.boxSW.y * kPerSpace, kTolerance) << m.name;
    }
}

TEST(MusicFont, MetadataGivesTheAnchorsAndDefaultsEngravingNeeds)
{
    const auto& black = metricsOf(Glyph::noteheadBlack);
    ASSERT_TRUE(black.anchor(Anchor::StemUpSE));
    ASSERT_TRUE(black.anchor(Anchor::StemDownNW));
    // The up-stem joins the notehead's right side, the down-stem its left.
    EXPECT_NEAR(black.anchor(Anchor::StemUpSE)->x, black.boxNE.x, 0.01);
    EXPECT_NEAR(black.anchor(Anchor::StemDownNW)->x, black.boxSW.x, 0.01);
    EXPECT_TRUE(metricsOf(Glyph::flag8thUp).anchor(Anchor::StemUpNW));
    EXPECT_TRUE(metricsOf(Glyph::flag8thDown).anchor(Anchor::StemDownSW));
    EXPECT_TRUE(metricsOf(Glyph::flag8thUp).anchor(Anchor::GraceNoteSlashNE));
    EXPECT_TRUE(metricsOf(Glyph::guitarVibratoStroke).anchor(Anchor::RepeatOffset));
    EXPECT_FALSE(metricsOf(Glyph::gClef).anchor(Anchor::StemUpSE));

    const EngravingDefaults& d = engravingDefaults();
    for (double v : {d.staffLineThickness, d.stemThickness, d.beamThickness, d.beamSpacing,
                     d.legerLineThickness, d.legerLineExtension, d.thinBarlineThickness,
                     d.thickBarlineThickness, d.tieEndpointThickness, d.tieMidpointThickness,
                     d.tupletBracketThickness}) {
        EXPECT_GT(v, 0);
        EXPECT_LT(v, 1.5);
    }
    // Beams are thicker than stems, ties thicker in the middle than at the ends.
    EXPECT_GT(d.beamThickness, d.stemThickness);
    EXPECT_GT(d.tieMidpointThickness, d.tieEndpointThickness);
}

} // namespace
} // namespace corvanta::notation
