// The telephone display's picture: nothing drawn without a display, the page buffer's layout, the
// address shortened for the own server, long numbers shrunk to fit, the text edge set by a top icon,
// and the number-state hand-over.
#include "LCDForm.h"

#include <QPainter>
#include <gtest/gtest.h>

using mainform::TFormLCD;

namespace {

struct TDisplay {
    TFormLCD form{nullptr};
    std::vector<std::vector<uint8_t>> sent;
    TDisplay() {
        form.SetDisplay([this](const std::vector<uint8_t>& buffer, int) { sent.push_back(buffer); });
    }
    // The left- and rightmost black columns in the number band (rows 20..51); -1 when blank.
    std::pair<int, int> NumberColumns() const {
        int first = -1, last = -1;
        for (int x = 0; x < form.Picture().width(); ++x)
            for (int y = 20; y < 52; ++y)
                if (qGray(form.Picture().pixel(x, y)) < 128) {
                    first = first < 0 ? x : first;
                    last = x;
                }
        return {first, last};
    }
};

QImage Filled(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(LCDForm, WithoutADisplayNothingIsDrawnButTheNumberStateIsHandedOver) {
    TFormLCD form(nullptr);
    std::vector<std::pair<QString, unsigned>> handed;
    form.OnNumberState = [&](const QString& text, unsigned state) { handed.push_back({text, state}); };
    form.ShowNumber("555\n\rAnna", 2);
    form.ShowIcon(Filled(16, 16, Qt::black));
    EXPECT_EQ(form.PageBuffer(), std::vector<uint8_t>(132 * 64 / 8, 0));
    EXPECT_EQ(handed, (std::vector<std::pair<QString, unsigned>>{{"555\n", 2}}));
}

TEST(LCDForm, BlackPictureGivesAFullPageBufferInBandsOfEightRows) {
    TDisplay display;
    display.form.ShowIcon(Filled(132, 64, Qt::black));
    ASSERT_EQ(display.sent.size(), 1u);
    EXPECT_EQ(display.sent[0], std::vector<uint8_t>(1056, 0xFF));

    // One black pixel at (3, 10): band 1, column 3, bit 2.
    TDisplay dot;
    QImage white = Filled(132, 64, Qt::white);
    white.setPixel(3, 10, qRgb(0, 0, 0));
    dot.form.ShowIcon(white);
    std::vector<uint8_t> expected(1056, 0);
    expected[3 + 132 * 1] = 0x04;
    EXPECT_EQ(dot.sent[0], expected);
}

TEST(LCDForm, TopIconSetsWhereNumbersStart) {
    TDisplay display;
    display.form.ShowIcon(Filled(16, 16, Qt::black));
    EXPECT_EQ(display.form.TextLeft(), 0);
    display.form.ShowIcon(Filled(20, 16, Qt::black));
    EXPECT_EQ(display.form.TextLeft(), 32);
    display.form.ShowNumber("1", 0);
    EXPECT_GE(display.NumberColumns().first, 32);
}

TEST(LCDForm, OwnServersAddressIsShortenedAndLongNumbersShrinkToFit) {
    TDisplay display;
    display.form.ShortenAddress = [](const QString& a) {
        return a.endsWith("@sip.example.org") ? a.section('@', 0, 0) : a;
    };
    display.form.ShowNumber("12@sip.example.org", 0);
    const auto shortened = display.NumberColumns();
    display.form.ShowNumber("12", 0);
    EXPECT_EQ(display.NumberColumns(), shortened);

    display.form.ShowNumber("0123456789012345", 0); // shrunk until it fits the width
    EXPECT_LT(display.NumberColumns().second, display.form.Picture().width());
    EXPECT_GE(display.NumberColumns().first, 0);
    display.form.ShowNumber("", 0); // the band is cleared first
    EXPECT_EQ(display.NumberColumns(), std::make_pair(-1, -1));
}

TEST(LCDForm, StatusLineIsSentWithTheNextTransmission) {
    TDisplay display;
    display.form.ShowStatus(Filled(16, 14, Qt::black), "connected");
    EXPECT_TRUE(display.sent.empty());
    display.form.Transmit();
    ASSERT_EQ(display.sent.size(), 1u);
    EXPECT_EQ(display.sent[0][0 + 132 * 6], 0xFC); // the icon's first column from row 50 on: bits 2..7
    display.form.ShowStatus({}, {});
    display.form.Transmit();
    EXPECT_EQ(display.sent[1], std::vector<uint8_t>(1056, 0));
}

} // namespace
