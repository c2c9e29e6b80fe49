// Every text of the script window stays readable whatever the desktop's
// palette: measured on the drawn pixels, as a contrast ratio (WCAG's
// relative luminance) between a text's strongest pixel and its ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "QtDisplayTestSupport.h"

namespace {

using display::DriverPalette;

double Luminance(rgb_color color)
{
	auto linear = [](uint8 channel) {
		double c = channel / 255.0;
		return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
	};
	return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double Contrast(rgb_color a, rgb_color b)
{
	double x = Luminance(a), y = Luminance(b);
	return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

rgb_color MostCommon(const std::vector<rgb_color>& pixels)
{
	std::map<std::tuple<int, int, int>, int> counts;
	for (rgb_color pixel : pixels)
		counts[{pixel.red, pixel.green, pixel.blue}]++;
	auto most = std::max_element(counts.begin(), counts.end(),
		[](const auto& a, const auto& b) { return a.second < b.second; });
	auto [r, g, b] = most->first;
	return rgb_color{static_cast<uint8>(r), static_cast<uint8>(g), static_cast<uint8>(b), 255};
}

std::string ColorText(rgb_color color)
{
	return "(" + std::to_string(color.red) + ", " + std::to_string(color.green) + ", " + std::to_string(color.blue) + ")";
}

// The ground and the text's strongest pixel of an area; the ground given,
// or else the area's commonest colour.
double TextContrast(const std::vector<rgb_color>& pixels, const rgb_color* ground = nullptr)
{
	rgb_color back = ground != nullptr ? *ground : MostCommon(pixels);
	double best = 1;
	for (rgb_color pixel : pixels)
		best = std::max(best, Contrast(pixel, back));
	return best;
}

class ContrastTest : public ShownScriptWindow, public testing::WithParamInterface<DriverPalette> {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(Driver().UsePalette(GetParam())) << Driver().LastError();
		ShownScriptWindow::SetUp();
	}
	void TearDown() override
	{
		ShownScriptWindow::TearDown();
		EXPECT_TRUE(Driver().UsePalette(DriverPalette::Light)) << Driver().LastError();
	}
};

TEST_P(ContrastTest, EveryTextIsReadableOnItsGround)
{
	ASSERT_TRUE(Driver().TypeText("Kaltro", "ATextControl", "cp %F /backup")) << Driver().LastError();
	const rgb_color panel{219, 219, 219, 255};
	struct Area {
		const char* what;
		BRect frame;	// window coordinates
		bool onPanel;	// drawn on the panel's own grey
	};
	const Area areas[] = {
		{"the \"Output\" label", BRect(13, 12, 49, 27), true},
		{"the \"Run script on save\" label", BRect(34, 48, 150, 66), true},
		// Short of the text cursor, drawn black whatever the palette.
		{"the Output field's text", BRect(56, 15, 110, 24), false},
		{"the \"Save\" button's label", BRect(184, 115, 290, 131), false},
		{"the \"About...\" button's label", BRect(62, 115, 168, 131), false},
	};
	std::vector<rgb_color> background;
	ASSERT_TRUE(Driver().ReadPixels("Kaltro", BRect(2, 2, 5, 5), &background)) << Driver().LastError();
	EXPECT_EQ(MostCommon(background).red, 219) << "the panel's grey is not the palette's";
	for (const Area& area : areas) {
		std::vector<rgb_color> pixels;
		ASSERT_TRUE(Driver().ReadPixels("Kaltro", area.frame, &pixels)) << Driver().LastError();
		double contrast = TextContrast(pixels, area.onPanel ? &panel : nullptr);
		EXPECT_GE(contrast, 4.5) << area.what << " on " << ColorText(area.onPanel ? panel : MostCommon(pixels));
	}
}

INSTANTIATE_TEST_SUITE_P(Palettes, ContrastTest,
	testing::Values(DriverPalette::Light, DriverPalette::Dark, DriverPalette::Clashing),
	[](const testing::TestParamInfo<DriverPalette>& param) {
		switch (param.param) {
			case DriverPalette::Light:
				return "Light";
			case DriverPalette::Dark:
				return "Dark";
			case DriverPalette::Clashing:
				break;
		}
		return "Clashing";
	});

}	// namespace
