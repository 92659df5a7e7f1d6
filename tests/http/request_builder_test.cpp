#include "http/request_builder.h"

#include "../support/zone_scope.h"
#include "base/string_buffer.h"
#include "http/http_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char* const kUrl = "http://Host.COM/a/b.html?x=1#top";
const char* const kHost = "host.com";
const char* const kPath = "/a/b.html";
const char* const kQuery = "x=1";

const std::string kMsieAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/vnd.ms-excel, application/msword, application/x-shockwave-flash, "
    "*/*\r\n";
const std::string kMsieAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR "
                               "1.0.3705; .NET CLR 1.1.4322)\r\n";
const std::string kFirefoxAgent =
    "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.7.7) Gecko/20050414 Firefox/1.0.3\r\n";
const std::string kFirefoxAccept = "Accept: text/xml,application/xml,application/xhtml+xml,text/html;q=0.9,"
                                   "text/plain;q=0.8,image/png,* /*;q=0.5\r\n";

class RequestBuilderTest : public ::testing::Test {
protected:
    std::string configurable(bool conditional = false, const char* etag = "",
                             const SystemTime& lastModified = SystemTime()) {
        StringBuffer out("stale");
        buildRequestConfigurable(kUrl, kHost, kPath, kQuery, control, conditional, etag, lastModified, out);
        return out.getString();
    }
    std::string msie() {
        StringBuffer out("stale");
        buildRequestMsie(kUrl, kHost, kPath, kQuery, control, out);
        return out.getString();
    }
    std::string firefox() {
        StringBuffer out("stale");
        buildRequestFirefox(kUrl, kHost, kPath, kQuery, control, out);
        return out.getString();
    }
    std::string chosen() {
        StringBuffer out("stale");
        buildGetRequest(kUrl, kHost, kPath, kQuery, control, false, "", SystemTime(), out);
        return out.getString();
    }

    HttpControl control;
};

TEST_F(RequestBuilderTest, ConfigurableDefaultsDirectAndThroughAProxy) {
    const std::string rest = "Accept: */*\r\n"
                             "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7\r\n"
                             "Accept-Language: en-us,en;q=0.5\r\n"
                             "User-Agent: Zelcora/1.0.0 (+http://zelcora.example/)\r\n"
                             "Host: host.com\r\n"
                             "Connection: Keep-Alive\r\n"
                             "\r\n";
    EXPECT_EQ(configurable(), "GET /a/b.html?x=1 HTTP/1.1\r\n" + rest);
    // Through a proxy the whole URL goes on the request line, without its fragment.
    control.proxyDomain.setString("proxy.h");
    EXPECT_EQ(configurable(), "GET http://Host.COM/a/b.html?x=1 HTTP/1.1\r\n" + rest);
}

TEST_F(RequestBuilderTest, ConfigurableWithEverySetting) {
    control.extraHeaders.addField("X-One", "1");
    control.extraHeaders.addField("X-Empty", "");
    control.extraHeaders.addField("X-Two", "two words");
    control.referer.setString("http://ref.h/");
    control.login.setString("user");
    control.password.setString("pass");
    control.accept.setString("text/html");
    control.acceptCharset.clear();
    control.userAgent.setString("Quenlow/1.1");
    control.connection.setString("close");
    EXPECT_EQ(configurable(), "GET /a/b.html?x=1 HTTP/1.1\r\n"
                              "X-One: 1\r\n"
                              "X-Two: two words\r\n"
                              "Accept: text/html\r\n"
                              "Accept-Language: en-us,en;q=0.5\r\n"
                              "Referer: http://ref.h/\r\n"
                              "User-Agent: Quenlow/1.1\r\n"
                              "Authorization: Basic dXNlcjpwYXNz\r\n"
                              "Host: host.com\r\n"
                              "Connection: close\r\n"
                              "\r\n");
}

TEST_F(RequestBuilderTest, ConfigurableLeavesOutEmptyValuesAndHostWhenAsked) {
    control.sendHostHeader = false;
    control.accept.clear();
    control.acceptLanguage.clear();
    control.userAgent.clear();
    control.connection.clear();
    EXPECT_EQ(configurable(), "GET /a/b.html?x=1 HTTP/1.1\r\n"
                              "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7\r\n"
                              "\r\n");
}

TEST_F(RequestBuilderTest, ConditionalLinesComeFirst) {
    SystemTime lastModified;
    lastModified.year = 2024;
    lastModified.month = 3;
    lastModified.day = 5;
    lastModified.dayOfWeek = 2;
    lastModified.hour = 14;
    lastModified.minute = 3;
    lastModified.second = 9;
    EXPECT_EQ(configurable(true, "\"abc\"", lastModified)
                  .rfind("GET /a/b.html?x=1 HTTP/1.1\r\n"
                         "If-None-Match: \"abc\"\r\nAccept: */*\r\n",
                         0),
              0u);
    control.extraHeaders.addField("X-One", "1");
    test_support::ZoneScope zone("XXX-1");
    EXPECT_EQ(configurable(true, "", lastModified)
                  .rfind("GET /a/b.html?x=1 HTTP/1.1\r\n"
                         "If-Modified-Since: Tue, 05 Mar 2024 15:03:09 +0100\r\n"
                         "X-One: 1\r\n",
                         0),
              0u);
    std::string plain = configurable();
    EXPECT_EQ(configurable(true, "", SystemTime()), plain);
    EXPECT_EQ(configurable(false, "\"abc\"", lastModified), plain);
}

TEST_F(RequestBuilderTest, HostLineIsLowerCasedWithoutPortAndAnEmptyQueryHasNoMark) {
    StringBuffer out;
    buildRequestConfigurable("http://h/", "WWW.H.de:8080", "/", "", control, false, "", SystemTime(), out);
    EXPECT_NE(std::string(out.getString()).find("\r\nHost: www.h.de\r\n"), std::string::npos);
    EXPECT_EQ(std::string(out.getString()).rfind("GET / HTTP/1.1\r\n", 0), 0u);
    buildRequestMsie("http://h/p", "h", "/p", "", control, out);
    EXPECT_EQ(std::string(out.getString()).rfind("GET /p HTTP/1.1\r\n", 0), 0u);
}

TEST_F(RequestBuilderTest, MsieDefaults) {
    EXPECT_EQ(msie(), "GET /a/b.html?x=1 HTTP/1.1\r\n" + kMsieAccept +
                          "Accept-Language: en-us,en;q=0.5\r\n"
                          "Accept-Encoding: gzip\r\n" +
                          kMsieAgent +
                          "Connection: Keep-Alive\r\n"
                          "Host: host.com\r\n"
                          "\r\n");
}

TEST_F(RequestBuilderTest, MsieWithRefererCredentialsProxyAndNoLanguage) {
    control.acceptLanguage.clear();
    control.referer.setString("http://ref.h/");
    control.login.setString("Aladdin");
    control.password.setString("open sesame");
    control.proxyDomain.setString("proxy.h");
    control.userAgent.setString("ignored");
    control.connection.setString("ignored");
    control.extraHeaders.addField("X-Ignored", "1");
    EXPECT_EQ(msie(), "GET http://Host.COM/a/b.html?x=1 HTTP/1.1\r\n" + kMsieAccept +
                          "Referer: http://ref.h/\r\n"
                          "Accept-Language: en-us\r\n"
                          "Accept-Encoding: gzip\r\n" +
                          kMsieAgent +
                          "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
                          "Connection: Keep-Alive\r\n"
                          "Host: host.com\r\n"
                          "\r\n");
}

TEST_F(RequestBuilderTest, FirefoxDefaults) {
    EXPECT_EQ(firefox(), "GET /a/b.html?x=1 HTTP/1.1\r\n"
                         "Host: host.com\r\n" +
                             kFirefoxAgent + kFirefoxAccept +
                             "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7\r\n"
                             "Accept-Encoding: gzip\r\n"
                             "Accept-Language: en-us,en;q=0.5\r\n"
                             "Keep-Alive: 300\r\n"
                             "Connection: keep-alive\r\n"
                             "\r\n");
}

TEST_F(RequestBuilderTest, FirefoxWithSettingsRefererCredentialsAndProxy) {
    control.acceptCharset.setString("utf-8");
    control.acceptLanguage.setString("de");
    control.referer.setString("http://ref.h/");
    control.login.setString("user");
    control.password.setString("pass");
    control.proxyDomain.setString("proxy.h");
    EXPECT_EQ(firefox(), "GET http://Host.COM/a/b.html?x=1 HTTP/1.1\r\n"
                         "Host: host.com\r\n" +
                             kFirefoxAgent + kFirefoxAccept +
                             "Accept-Charset: utf-8\r\n"
                             "Accept-Encoding: gzip\r\n"
                             "Accept-Language: de\r\n"
                             "Keep-Alive: 300\r\n"
                             "Connection: keep-alive\r\n"
                             "Referer: http://ref.h/\r\n"
                             "Authorization: Basic dXNlcjpwYXNz\r\n"
                             "\r\n");
}

TEST_F(RequestBuilderTest, FirefoxFallsBackToItsOwnCharsetAndLanguage) {
    std::string defaults = firefox();
    control.acceptCharset.clear();
    control.acceptLanguage.clear();
    EXPECT_EQ(firefox(), defaults);
}

TEST_F(RequestBuilderTest, AuthorizationNeedsBothPartsAndStaysOnOneLine) {
    control.login.setString("user");
    EXPECT_EQ(configurable().find("Authorization"), std::string::npos);
    control.login.clear();
    control.password.setString("pass");
    EXPECT_EQ(configurable().find("Authorization"), std::string::npos);
    control.login.setString(std::string(100, 'u').c_str());
    control.password.setString(std::string(100, 'p').c_str());
    StringBuffer out;
    appendAuthorizationHeader(control, out);
    std::string text = out.getString();
    ASSERT_EQ(text.rfind("Authorization: Basic ", 0), 0u);
    EXPECT_EQ(text.find("\r\n"), text.size() - 2);
    EXPECT_EQ(text.size(), std::string("Authorization: Basic ").size() + 268 + 2);
}

TEST_F(RequestBuilderTest, ChoosesTheHeaderSet) {
    EXPECT_EQ(chosen(), configurable());
    control.useFirefoxHeaders = true;
    EXPECT_EQ(chosen(), firefox());
    control.useMsieHeaders = true;
    EXPECT_EQ(chosen(), msie());
}

struct TargetCase {
    const char* path;
    const char* query;
    const char* requestLine;
};

class RequestTargetTable : public ::testing::TestWithParam<TargetCase> {};

// Every header set starts with the same request line; nothing in the path or query may break it.
TEST_P(RequestTargetTable, EncodedInEveryHeaderSet) {
    const TargetCase& c = GetParam();
    HttpControl control;
    StringBuffer out;
    buildRequestConfigurable(kUrl, kHost, c.path, c.query, control, false, "", SystemTime(), out);
    EXPECT_EQ(std::string(out.getString()).substr(0, strlen(c.requestLine)), c.requestLine);
    buildRequestMsie(kUrl, kHost, c.path, c.query, control, out);
    EXPECT_EQ(std::string(out.getString()).substr(0, strlen(c.requestLine)), c.requestLine);
    buildRequestFirefox(kUrl, kHost, c.path, c.query, control, out);
    EXPECT_EQ(std::string(out.getString()).substr(0, strlen(c.requestLine)), c.requestLine);
}

const TargetCase kTargetCases[] = {
    {"/contact us.html", "", "GET /contact%20us.html HTTP/1.1\r\n"},
    {"/caf\xC3\xA9", "q=\xE9t\xE9", "GET /caf%C3%A9?q=%E9t%E9 HTTP/1.1\r\n"},
    {"/a\r\nX-Injected: 1", "b=\n", "GET /a%0D%0AX-Injected:%201?b=%0A HTTP/1.1\r\n"},
    {"/t\tx\x7f\x01~", "", "GET /t%09x%7F%01~ HTTP/1.1\r\n"},
    // Escapes already there, and a '%' that starts none, go out as they are.
    {"/already%20escaped%2", "a=%41&b=c d", "GET /already%20escaped%2?a=%41&b=c%20d HTTP/1.1\r\n"},
    {"/a;b,c/d:e@f!$&'()*+=~", "x=/?", "GET /a;b,c/d:e@f!$&'()*+=~?x=/? HTTP/1.1\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Targets, RequestTargetTable, ::testing::ValuesIn(kTargetCases));

TEST_F(RequestBuilderTest, ProxyTargetIsEncodedToo) {
    control.proxyDomain.setString("proxy");
    StringBuffer out;
    buildRequestConfigurable("http://h/a b\r\n\xE9#frag", "h", "/", "", control, false, "", SystemTime(),
                             out);
    EXPECT_EQ(std::string(out.getString()).rfind("GET http://h/a%20b%0D%0A%E9 HTTP/1.1\r\n", 0), 0u);
}

TEST_F(RequestBuilderTest, HostLineEndsAtABlankOrControlByte) {
    const char* const hosts[] = {"h\r\nX-Injected: 1", "h x", "h\tx", "h\nx"};
    for (const char* host : hosts) {
        StringBuffer out;
        buildRequestConfigurable("http://h/", host, "/", "", control, false, "", SystemTime(), out);
        std::string text = out.getString();
        EXPECT_NE(text.find("\r\nHost: h\r\nConnection:"), std::string::npos) << text;
        EXPECT_EQ(text.find("Injected"), std::string::npos) << text;
        buildRequestFirefox("http://h/", host, "/", "", control, out);
        EXPECT_NE(std::string(out.getString()).find("\r\nHost: h\r\nUser-Agent:"), std::string::npos);
    }
}

} // namespace
