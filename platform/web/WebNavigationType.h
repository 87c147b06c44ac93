#pragma once

namespace qx {

// What started a navigation, as the web view reports it to its delegate before the navigation starts.
enum class WebNavigationType {
    LinkClicked,
    FormSubmitted,
    BackForward,
    Reload,
    FormResubmitted,
    Other,
};

} // namespace qx
