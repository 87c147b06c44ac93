/*
 * Lets an owner follow and steer editing in a search bar: the calls returning bool are asked
 * beforehand and can refuse, the void ones report what happened, and the defaults allow everything
 * and do nothing, so implementers override selectively.
 */
#pragma once

#include "platform/ui/TextRange.h"

#include <string>

namespace qx {

class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;

    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) { }
    virtual bool searchBarShouldEndEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidEndEditing(SearchBar&) { }
    virtual bool searchBarShouldChangeTextInRange(SearchBar&, TextRange, const std::string& replacement) { return true; }
    virtual void searchBarTextDidChange(SearchBar&, const std::string& text) { }
    virtual void searchBarSearchButtonClicked(SearchBar&) { }
    virtual void searchBarCancelButtonClicked(SearchBar&) { }
};

} // namespace qx
