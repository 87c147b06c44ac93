#pragma once

#include "platform/base/Value.h"

#include <memory>

class QXAttachmentsModel;

// One consultant that the server assigned to the user, as the consultants screen shows it: name,
// portrait, business type, mobile number, mail address and introduction, and the height of the
// consultant's card row, which depends on the screen width and on how many lines the introduction
// takes.
class QXMyConsultantModel {
public:
    QXMyConsultantModel();
    ~QXMyConsultantModel();

    // Fills the record from one entry of "getMyConsultants" and computes its height.
    void initWithData(const qx::Value& data);
    static std::shared_ptr<QXMyConsultantModel> modelWithData(const qx::Value& data);

    // The row height for a screen of that width and an introduction of that height: the square
    // portrait, the fixed parts of the card, and the introduction.
    static double heightForScreenWidth(double screenWidth, double synopsisHeight) { return screenWidth + 180 + synopsisHeight; }

    const qx::Value& name() const { return m_name; }
    // None when the entry has no picture.
    std::shared_ptr<QXAttachmentsModel> portrait() const { return m_portrait; }
    const qx::Value& businessType() const { return m_businessType; }
    const qx::Value& phoneNumber() const { return m_phoneNumber; }
    const qx::Value& eMailAddress() const { return m_eMailAddress; }
    const qx::Value& synopsis() const { return m_synopsis; }
    double height() const { return m_height; }

private:
    qx::Value m_name;
    std::shared_ptr<QXAttachmentsModel> m_portrait;
    qx::Value m_businessType;
    qx::Value m_phoneNumber;
    qx::Value m_eMailAddress;
    qx::Value m_synopsis;
    double m_height { 0 };
};
