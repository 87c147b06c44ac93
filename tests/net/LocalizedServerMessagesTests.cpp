#include "devserver/DevServer.h"
#include "foundation/QXCommonUtil.h"

#include <gtest/gtest.h>

// The client recognises a refused password and a wrong captcha by comparing the server's message
// with its own localized texts, so the two must be the same to the character.
TEST(LocalizedServerMessages, MatchWhatTheServerSends)
{
    EXPECT_EQ(QXCommonUtil::getLocalizedStringWithKey("passwordError"), devserver::DevServer::passwordErrorMessage);
    EXPECT_EQ(QXCommonUtil::getLocalizedStringWithKey("checkCodeError"), devserver::DevServer::checkCodeErrorMessage);
}
