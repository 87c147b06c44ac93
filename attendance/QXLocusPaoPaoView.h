#pragma once

#include "platform/base/Subscription.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QXImageView;
class QXLabel;
class QXLocusPaoPaoViewDelegate;
class QXReportLineModel;
namespace qx {
class Button;
class ImageView;
class Label;
}

// The callout over a track point: the report row behind the point as header and value pairs in the
// row's field styles (hidden fields left out), the row's first picture at the left, the number of
// pictures or files of such fields, a mark on every field that links to other data, and, for a
// point whose kind asks for it, the button "查看轨迹". It opens nothing itself: every tap goes to its
// delegate.
//
// The row's pictures are fetched after the row is built; when its first picture arrives the callout
// lays itself out again around it.
class QXLocusPaoPaoView : public qx::View {
public:
    // The kind bit that asks for the track button.
    static constexpr int64_t showsLocusButtonBit = 4;
    static constexpr double pictureSide = 60;
    static constexpr double pictureColumn = 70;

    QXLocusPaoPaoView();
    ~QXLocusPaoPaoView() override;
    static std::shared_ptr<QXLocusPaoPaoView> create();

    std::string className() const override { return "QXLocusPaoPaoView"; }

    std::shared_ptr<QXLocusPaoPaoViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QXLocusPaoPaoViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<QXReportLineModel> reportLineModel() const { return m_reportLineModel.lock(); }
    int64_t type() const { return m_type; }

    // Stores the row (weakly) and the kind, and lays the callout out; its frame is the result.
    void refreshUIWithModel(const std::shared_ptr<QXReportLineModel>&, int64_t type);

    const std::vector<std::shared_ptr<qx::Label>>& headerLabels() const { return m_headerLabels; }
    const std::vector<std::shared_ptr<QXLabel>>& valueLabels() const { return m_valueLabels; }
    const std::map<std::string, std::shared_ptr<qx::ImageView>>& dataLinkMarks() const { return m_dataLinkMarks; }
    std::shared_ptr<QXImageView> imageView();
    std::shared_ptr<qx::Button> showLocusButton();

    void clickedLabel(QXLabel&);
    void clickedImage();
    void showLocusButtonClicked();
    void touchesEnded(const qx::TouchList&) override;

private:
    void makeLinePairs(size_t count);

    std::weak_ptr<QXLocusPaoPaoViewDelegate> m_delegate;
    std::weak_ptr<QXReportLineModel> m_reportLineModel;
    std::vector<std::shared_ptr<qx::Label>> m_headerLabels;
    std::vector<std::shared_ptr<QXLabel>> m_valueLabels;
    // The index in the row's fields that each value label shows.
    std::vector<int64_t> m_fieldIndexOfLine;
    std::map<std::string, std::shared_ptr<qx::ImageView>> m_dataLinkMarks;
    int64_t m_type { 0 };
    std::shared_ptr<QXImageView> m_imageView;
    std::shared_ptr<qx::Button> m_showLocusButton;
    qx::Subscription m_firstImageObserver;
};
