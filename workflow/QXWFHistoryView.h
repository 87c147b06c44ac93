#pragma once

#include "platform/base/Value.h"
#include "platform/ui/View.h"
#include "foundation/QXViewLifecycle.h"

#include <memory>
#include <string>

namespace qx {
class ScrollView;
}
class QXWFDataProcessor;

// The approval history tab of the instance screen: one entry per step (node, actor, memo, result,
// time) drawn as a vertical timeline with an arrow head, a coloured dot per entry and a bubble of
// captions and values. It loads the history the first time the tab is shown and draws it once; when
// the history cannot be loaded it says so and tries again at the next appearance.
class QXWFHistoryView : public qx::View, public QXViewLifecycle {
public:
    static std::shared_ptr<QXWFHistoryView> create();
    std::string className() const override { return "QXWFHistoryView"; }

    void viewDidAppear() override;
    void drawHistoryWithData(const qx::Value& entries);
    // Draws the yellow bar with the text in place of the timeline.
    void drawNotice(const std::string& text);

    std::shared_ptr<qx::ScrollView> contentScrollView();
    bool isFirstShow() const { return m_isFirstShow; }
    void setDataProcessor(std::weak_ptr<QXWFDataProcessor> processor) { m_dataProcessor = std::move(processor); }
    // The room between the bubbles and the screen's right edge: 10 points, or more when a control
    // floats over the right of the timeline (the instance screen's comment button), so that no
    // entry's text lies under it. A value column that grows narrower wraps its text, and every row,
    // the result's too, grows to the height of its text.
    double bubbleRightMargin() const { return m_bubbleRightMargin; }
    void setBubbleRightMargin(double points) { m_bubbleRightMargin = points; }

    void layoutSubviews() override;

private:
    void clearContent();

    std::shared_ptr<qx::ScrollView> m_contentScrollView;
    bool m_isFirstShow { true };
    std::weak_ptr<QXWFDataProcessor> m_dataProcessor;
    double m_bubbleRightMargin { 10 };
};
