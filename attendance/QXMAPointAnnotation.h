#pragma once

#include "platform/maps/MAAnnotation.h"

#include <memory>
#include <string>

class QXReportLineModel;

// A point of the AMap track screen and of the AMap address map: a track point carries its report
// row, the address map's points their title, subtitle and whether they stand for the user.
class QXMAPointAnnotation : public MAAnnotation {
public:
    qx::LocationCoordinate2D coordinate() const override { return m_coordinate; }
    void setCoordinate(const qx::LocationCoordinate2D& coordinate) { m_coordinate = coordinate; }
    std::string title() const override { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    std::string subtitle() const override { return m_subtitle; }
    void setSubtitle(std::string subtitle) { m_subtitle = std::move(subtitle); }
    bool isForUserLocation() const { return m_isForUserLocation; }
    void setIsForUserLocation(bool value) { m_isForUserLocation = value; }
    std::shared_ptr<QXReportLineModel> reportLineModel() const { return m_reportLineModel.lock(); }
    void setReportLineModel(std::weak_ptr<QXReportLineModel> row) { m_reportLineModel = std::move(row); }

private:
    qx::LocationCoordinate2D m_coordinate;
    std::string m_title;
    std::string m_subtitle;
    bool m_isForUserLocation { false };
    std::weak_ptr<QXReportLineModel> m_reportLineModel;
};
