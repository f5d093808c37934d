#include "QuillaryUI/Components/ZezudSegmented.hpp"

#include <QTest>
#include <gtest/gtest.h>

namespace quillary::ui {
namespace {

TEST(ZezudSegmentedTest, AClickWritesTheSegmentsValueAlsoWhenAlreadySelected) {
    ZezudSegmented control({{1, "Day"}, {2, "Week"}, {3, "Month"}}, 2);
    std::vector<int> written;
    QObject::connect(&control, &ZezudSegmented::selectionChanged,
                     [&](const QVariant& value) { written.push_back(value.toInt()); });
    control.resize(control.sizeHint());
    control.show();
    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(2).center());
    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(2).center());
    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(0).center());
    EXPECT_EQ(written, (std::vector<int>{3, 3, 1}));
    EXPECT_EQ(control.selection().toInt(), 1);
}

TEST(ZezudSegmentedTest, SegmentsAreAsWideAsTheirCaptionsAndAnEmptyListIsJustTheTrack) {
    ZezudSegmented control({{1, "A"}, {2, "A much longer caption"}}, 1);
    EXPECT_LT(control.segmentRect(0).width(), control.segmentRect(1).width());
    ZezudSegmented empty({}, QVariant());
    EXPECT_EQ(empty.sizeHint().width(), 6);
}

}  // namespace
}  // namespace quillary::ui
