#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

class QXImageView;
namespace qx {
class Font;
class ImageView;
class Label;
}

// The picture header of the personal tab and the user information page: a background picture
// W wide and W * 35 / 64 high, the round portrait centred under the status bar and the user's name
// in white with the gender icon after it, both centred below the portrait.
class QXPortraitHeaderView : public qx::View {
public:
    // Subviews join a view that is already held, so the header is made here.
    static std::shared_ptr<QXPortraitHeaderView> create(double width, const std::string& backgroundImageName);
    explicit QXPortraitHeaderView(double width);

    std::string className() const override { return "QXPortraitHeaderView"; }

    static double headerHeight(double width) { return width * 35 / 64; }
    // The side of the portrait's round frame.
    static double portraitSide(double width) { return (headerHeight(width) - 45) * 3 / 4; }

    const std::shared_ptr<qx::ImageView>& backgroundView() const { return m_background; }
    const std::shared_ptr<QXImageView>& portraitImageView() const { return m_portrait; }
    const std::shared_ptr<qx::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<qx::ImageView>& genderIconView() const { return m_genderIcon; }

    // Where the name's line lies in a header of that width for a font: below the portrait, never
    // lower than the header's end and never lower than a line of the font.
    static qx::Rect nameLine(double width, const qx::Font&);

    // The name, a space, then the gender icon, the pair centred and shrunk to fit the width.
    void setName(const std::string& name, const std::string& genderIconName);

private:
    void build(const std::string& backgroundImageName);

    std::shared_ptr<qx::ImageView> m_background;
    std::shared_ptr<QXImageView> m_portrait;
    std::shared_ptr<qx::Label> m_nameLabel;
    std::shared_ptr<qx::ImageView> m_genderIcon;
    // Where the name line lies before a name narrows the label to its text.
    qx::Rect m_nameLine;
};
