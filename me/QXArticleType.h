#pragma once

#include <cstdint>

// The kind of an article as the article list's "type" code gives it. Only announcements have a
// mark of their own; every other code shows the news mark.
enum class QXArticleType : int64_t {
    Announcement = 1,
    News = 2,
};
