#include "platform/linux/http_curl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <set>

#include "support/scripted_server.h"
#include "support/temporary_folder.h"

namespace tobrel {
namespace {

using namespace std::chrono_literals;
using testing::answer;
using testing::closes;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::resets;
using testing::ScriptedServer;
using testing::sends;
using testing::sendsForever;
using testing::stalls;
using testing::trickles;

class CurlURLSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_DIR", "SSL_CERT_FILE", "http_proxy", "https_proxy",
                                 "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            unsetenv(name);
    }

    URLSessionAnswer ask(CurlURLSession& session, URLRequest request) {
        std::promise<URLSessionAnswer> promise;
        auto answered = promise.get_future();
        session.dataTask(std::move(request), [&](URLSessionAnswer answer) { promise.set_value(std::move(answer)); });
        EXPECT_EQ(answered.wait_for(20s), std::future_status::ready);
        return answered.get();
    }

    URLSessionAnswer ask(URLRequest request) {
        CurlURLSession session;
        return ask(session, std::move(request));
    }

    void expectFailure(const URLSessionAnswer& answer, int code) {
        ASSERT_TRUE(answer.error) << answer.statusCode.value_or(0);
        EXPECT_EQ(answer.error->domain, "NSURLErrorDomain");
        EXPECT_EQ(answer.error->code, code) << answer.error->text;
        EXPECT_TRUE(answer.error->text.ends_with(".")) << answer.error->text;
        EXPECT_THAT(answer.error->text, Not(HasSubstr("secret")));
        EXPECT_FALSE(answer.data);
        EXPECT_FALSE(answer.statusCode);
    }

    ScriptedServer server_;
};

TEST_F(CurlURLSessionTest, SendsTheRequestAsItStandsAndHandsBackStatusAndBody) {
    server_.script("/", {sends(answer(418, "teapot"))});
    URLRequest get{.url = server_.url("/a/../b/./%2e?id={x|y}&z#fragment")};
    get.setValue("", "X-API-Key");
    get.setValue("macos/1.0 (1); Tobrel", "X-Tobrel-Client");
    URLRequest post{.url = server_.url("/grants"), .httpMethod = "POST", .httpBody = R"({"role":"read"})"};
    post.setValue("application/json", "Content-Type");
    URLRequest bare{.url = server_.url("/id"), .httpMethod = "DELETE"};

    CurlURLSession session;
    URLSessionAnswer got = ask(session, get);
    EXPECT_EQ(got.statusCode, 418);
    EXPECT_EQ(got.data, "teapot");
    EXPECT_FALSE(got.error);
    ask(session, post);
    ask(session, bare);

    std::string common = " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_.port()) +
                         "\r\nAccept: */*\r\nAccept-Encoding: gzip\r\n";
    EXPECT_EQ(server_.requests()[0].bytes,
              "GET /a/../b/./%2e?id={x|y}&z" + common + "X-API-Key:\r\nX-Tobrel-Client: macos/1.0 (1); Tobrel\r\n\r\n");
    EXPECT_EQ(
        server_.requests()[1].bytes,
        "POST /grants" + common + "Content-Type: application/json\r\nContent-Length: 15\r\n\r\n{\"role\":\"read\"}");
    EXPECT_EQ(server_.requests()[2].bytes, "DELETE /id" + common + "\r\n");
    EXPECT_EQ(server_.connectionsAccepted(), 1);
}

TEST_F(CurlURLSessionTest, SendsNothingOfARequestThatCannotBeSent) {
    auto withHeader = [&](std::string name, std::string value) {
        URLRequest request{.url = server_.url()};
        request.setValue(std::move(value), std::move(name));
        return request;
    };
    std::string port = std::to_string(server_.port());
    const std::pair<URLRequest, int> cases[] = {
        {withHeader("X-API-Key", "secret\r\nX-Other: 1"), -1000},
        {withHeader("X-API-Key", "secret\n"), -1000},
        {withHeader("X-API-Key", "secret\rX"), -1000},
        {withHeader("X-API-Key", std::string("secret\0X", 8)), -1000},
        {withHeader("X-API-Key: 1\r\nX", "secret"), -1000},
        {withHeader("X-API-Key;", "secret"), -1000},
        {{.url = server_.url(), .httpMethod = "GET /other HTTP/1.1\r\nX:"}, -1000},
        {{.url = "127.0.0.1:" + port}, -1002},
        {{.url = "/tobrel"}, -1002},
        {{.url = "ftp://secret@127.0.0.1:" + port}, -1002},
        {{.url = "file:///etc/hostname"}, -1002},
        {{.url = "http:///127.0.0.1:" + port}, -1000},
        {{.url = "http://?secret"}, -1000},
        {{.url = "http://me:secret@:" + port}, -1000},
        {{.url = server_.url("/a b")}, -1000},
        {{.url = server_.url("/a\nb")}, -1000},
    };
    for (const auto& [request, code] : cases) {
        SCOPED_TRACE(request.url);
        expectFailure(ask(request), code);
    }
    EXPECT_EQ(server_.connectionsAccepted(), 0);
}

std::string zerosInGzip(std::size_t size) {
    testing::TemporaryFolder folder;
    std::string packed = folder.file("zeros.gz");
    std::string command = "head -c " + std::to_string(size) + " /dev/zero | gzip > " + packed;
    EXPECT_EQ(std::system(command.c_str()), 0);
    return testing::readFile(packed);
}

TEST_F(CurlURLSessionTest, FailsWithItsOwnSentenceForEachThingThatGoesWrong) {
    const std::string gzip = "Content-Encoding: gzip\r\n";
    const std::string part = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{";
    struct Case {
        const char* name;
        testing::ServerScript script;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"reset before the answer", {resets()}, -1005, "was lost"},
        {"closed before the answer", {closes()}, -1005, "was lost"},
        {"reset in the body", {sends(part), resets()}, -1005, "was lost"},
        {"closed in the body", {sends(part), closes()}, -1005, "was lost"},
        {"closed in a chunk",
         {sends("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nff\r\n{"), closes()},
         -1005,
         "was lost"},
        {"stalled before the answer", {stalls()}, -1001, "in time"},
        {"stalled in the body", {sends(part), stalls()}, -1001, "in time"},
        {"another protocol", {sends("SSH-2.0-OpenSSH_9.2\r\n"), closes()}, -1011, "as a web server does"},
        {"a length beyond the limit",
         {sends("HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\n"), stalls()},
         -1103,
         "too large"},
        {"an endless body",
         {sends("HTTP/1.1 200 OK\r\n\r\n"), sendsForever(std::string(1 << 20, 'x'))},
         -1103,
         "too large"},
        {"an endless header line",
         {sends("HTTP/1.1 200 OK\r\nA: "), sendsForever(std::string(1 << 16, 'x'))},
         -1103,
         "too large"},
        {"endless header lines",
         {sends("HTTP/1.1 200 OK\r\n"), sendsForever("A: " + std::string(1 << 10, 'x') + "\r\n")},
         -1103,
         "too large"},
        {"endless interim answers", {sendsForever("HTTP/1.1 103 Early Hints\r\nA: b\r\n\r\n")}, -1103, "too large"},
        {"a gzip bomb", {sends(answer(200, zerosInGzip(80 << 20), gzip))}, -1103, "too large"},
        {"gzip that is none", {sends(answer(200, "{\"a\": 1, \"b\": 2}", gzip))}, -1015, "could not be decoded"},
        {"a redirect loop", {sends(answer(302, "", "Location: /x\r\n"))}, -1007, "too many times"},
        {"a redirect to a file",
         {sends(answer(302, "", "Location: file:///etc/hostname\r\n"))},
         -1002,
         "not a web address"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        server_.script("/", each.script);
        URLRequest request{.url = "http://me:secret@127.0.0.1:" + std::to_string(server_.port()) + "/x?secret",
                           .timeoutInterval = each.code == -1001 ? 0.1 : 10};
        URLSessionAnswer failed = ask(request);
        expectFailure(failed, each.code);
        EXPECT_THAT(failed.error->text, HasSubstr(each.says));
        EXPECT_THAT(failed.error->text, HasSubstr("“127.0.0.1:" + std::to_string(server_.port()) + "”"));
    }
}

TEST_F(CurlURLSessionTest, SaysWhetherTheServerWasNotFoundOrRefused) {
    int closed = ScriptedServer().port();
    URLSessionAnswer refused = ask({.url = "http://127.0.0.1:" + std::to_string(closed)});
    expectFailure(refused, -1004);
    EXPECT_THAT(refused.error->text, HasSubstr("refused"));
    // No resolver asks the network for a name with so long a label.
    URLSessionAnswer unknown = ask({.url = "http://" + std::string(70, 'x') + ".invalid/"});
    expectFailure(unknown, -1003);
    EXPECT_THAT(unknown.error->text, HasSubstr("xxx.invalid”"));
}

TEST_F(CurlURLSessionTest, UnpacksAnAnswerInGzip) {
    server_.script("/", {sends(answer(200, zerosInGzip(1000), "Content-Encoding: gzip\r\n"))});
    EXPECT_EQ(ask({.url = server_.url()}).data, std::string(1000, '\0'));
}

TEST_F(CurlURLSessionTest, TakesItsTimeAsLongAsBytesComeAndWhileItWaitsForAConnection) {
    std::string slow = "twenty five bytes, slowly";
    server_.script("/", {sends("HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n"), trickles(slow, 20ms)});
    CurlURLSession session;
    std::vector<std::future<URLSessionAnswer>> answers;
    for (int index = 0; index < 20; ++index) {
        auto promise = std::make_shared<std::promise<URLSessionAnswer>>();
        answers.push_back(promise->get_future());
        session.dataTask({.url = server_.url(), .timeoutInterval = 0.4},
                         [promise](URLSessionAnswer answer) { promise->set_value(std::move(answer)); });
    }
    for (auto& each : answers) {
        URLSessionAnswer got = each.get();
        EXPECT_EQ(got.data, slow) << got.error.value_or(NSError{}).text;
    }
    EXPECT_EQ(server_.mostConnectionsAtOnce(), 16);
}

TEST_F(CurlURLSessionTest, NeverSendsARequestAgainWhenAReusedConnectionDies) {
    for (const char* method : {"GET", "POST", "DELETE"}) {
        SCOPED_TRACE(method);
        ScriptedServer server;
        server.script("/first", {sends(answer(200, ""))});
        server.script("/second", {closes()});
        CurlURLSession session;
        ASSERT_EQ(ask(session, {.url = server.url("/first")}).statusCode, 200);
        URLRequest second{.url = server.url("/second"), .httpMethod = method};
        if (second.httpMethod == "POST") second.httpBody = "{}";
        expectFailure(ask(session, second), -1005);
        ASSERT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(server.requests()[1].connection, 0) << "the connection was not reused";
        EXPECT_EQ(ask(session, {.url = server.url("/first")}).statusCode, 200);
    }
}

TEST_F(CurlURLSessionTest, LeavesTheKeyBehindWhenARedirectLeavesTheServerEvenWhenItComesBack) {
    ScriptedServer other;
    server_.script("/start", {sends(answer(307, "", "Location: /inside\r\n"))});
    server_.script("/inside", {sends(answer(307, "", "Location: " + other.url("/outside") + "\r\n"))});
    other.script("/outside", {sends(answer(307, "", "Location: " + server_.url("/back") + "\r\n"))});
    server_.script("/back", {sends(answer(200, "{}"))});
    URLRequest request{.url = "http://me:pass@127.0.0.1:" + std::to_string(server_.port()) + "/start",
                       .httpMethod = "POST",
                       .httpBody = "body"};
    request.setValue("secret", "X-API-Key");
    CurlURLSession session;
    EXPECT_EQ(ask(session, request).data, "{}");
    ask(session, {.url = other.url("/next")});

    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].header("X-API-Key"), "secret");
    EXPECT_EQ(requests[1].header("Authorization"), "Basic bWU6cGFzcw==");
    ASSERT_EQ(other.requests().size(), 2u);
    for (const auto& later : {requests[2], other.requests()[0], other.requests()[1]}) {
        EXPECT_EQ(later.header("X-API-Key"), "");
        EXPECT_EQ(later.header("Authorization"), "");
    }
    EXPECT_EQ(requests[2].method() + requests[2].body(), "POSTbody");
}

TEST_F(CurlURLSessionTest, KeepsCookiesInMemoryForTheirServer) {
    server_.script("/", {sends(answer(200, "", "Set-Cookie: a=b; Path=/\r\n"))});
    {
        CurlURLSession session;
        ask(session, {.url = server_.url("/1")});
        ask(session, {.url = server_.url("/2")});
        ask(session, {.url = "http://localhost:" + std::to_string(server_.port()) + "/3"});
    }
    ask({.url = server_.url("/4")});
    std::vector<std::string> cookies;
    for (const auto& request : server_.requests()) cookies.push_back(request.header("Cookie"));
    EXPECT_EQ(cookies, (std::vector<std::string>{"", "a=b", "", ""}));
}

TEST_F(CurlURLSessionTest, CallsBackOnItsOwnThreadFromWhereFurtherRequestsMayBeMade) {
    server_.script("/", {sends(answer(200, "x"))});
    CurlURLSession session;
    std::promise<std::thread::id> thread;
    session.dataTask({.url = server_.url("/1")}, [&](URLSessionAnswer) {
        session.dataTask({.url = "nowhere"}, [&](URLSessionAnswer) {
            session.dataTask({.url = server_.url("/2")},
                             [&](URLSessionAnswer) { thread.set_value(std::this_thread::get_id()); });
        });
    });
    EXPECT_NE(thread.get_future().get(), std::this_thread::get_id());
    EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(CurlURLSessionTest, EndsAtOnceWithRequestsUnderWayAndThousandsWaiting) {
    server_.script("/", {sends("HTTP/1.1 200 OK\r\n"), stalls()});
    auto captured = std::make_shared<int>(0);
    {
        CurlURLSession session;
        for (int index = 0; index < 5000; ++index)
            session.dataTask({.url = server_.url("/item/").append(std::to_string(index))},
                             [captured](URLSessionAnswer) { ++*captured; });
        server_.waitForRequests(16);
        EXPECT_EQ(captured.use_count(), 5001);
    }
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_EQ(*captured, 0);
}

TEST_F(CurlURLSessionTest, AsksEachOfManyOnceOverAFewConnections) {
    server_.script("/", {sends(answer(200, "x"))});
    std::atomic<int> answered = 0;
    std::promise<void> all;
    CurlURLSession session;
    for (int index = 0; index < 500; ++index)
        session.dataTask({.url = server_.url("/item/").append(std::to_string(index))}, [&](URLSessionAnswer got) {
            EXPECT_EQ(got.data, "x");
            if (++answered == 500) all.set_value();
        });
    ASSERT_EQ(all.get_future().wait_for(20s), std::future_status::ready);
    std::set<std::string> targets;
    for (const auto& request : server_.requests()) targets.insert(request.target());
    EXPECT_EQ(targets.size(), 500u);
    EXPECT_EQ(server_.requests().size(), 500u);
    EXPECT_LE(server_.connectionsAccepted(), 16);
}

TEST_F(CurlURLSessionTest, TrustsOnlyCertificatesThatItWasToldToTrustAndOnlyForTheirName) {
    testing::TemporaryFolder folder;
    auto certificate = testing::makeCertificate(folder.path());
    ScriptedServer secure(&certificate);
    secure.script("/", {sends(answer(200, "private"))});
    std::string byNumber = "https://127.0.0.1:" + std::to_string(secure.port());

    URLSessionAnswer untrusted = ask({.url = secure.url()});
    expectFailure(untrusted, -1202);
    EXPECT_THAT(untrusted.error->text, HasSubstr("not from an authority"));
    setenv("CURL_CA_BUNDLE", certificate.certificateFile.c_str(), 1);
    EXPECT_EQ(ask({.url = secure.url()}).data, "private");
    EXPECT_EQ(secure.offeredProtocols(), "h2 http/1.1 ");
    URLSessionAnswer otherName = ask({.url = byNumber});
    expectFailure(otherName, -1202);
    EXPECT_THAT(otherName.error->text, HasSubstr("another name"));
    setenv("CURL_CA_BUNDLE", folder.file("missing.pem").c_str(), 1);
    expectFailure(ask({.url = secure.url()}), -1202);
    EXPECT_EQ(secure.requests().size(), 1u);

    unsetenv("CURL_CA_BUNDLE");
    expectFailure(ask({.url = "https://127.0.0.1:" + std::to_string(server_.port())}), -1200);
}

TEST_F(CurlURLSessionTest, FollowsNoRedirectFromASecureToAnInsecureAddress) {
    testing::TemporaryFolder folder;
    auto certificate = testing::makeCertificate(folder.path());
    setenv("SSL_CERT_FILE", certificate.certificateFile.c_str(), 1);
    ScriptedServer secure(&certificate);
    secure.script("/", {sends(answer(302, "", "Location: " + server_.url("/open") + "\r\n"))});
    expectFailure(ask({.url = secure.url()}), -1022);
    EXPECT_EQ(server_.connectionsAccepted(), 0);
}

TEST_F(CurlURLSessionTest, GoesThroughTheProxyThatTheEnvironmentNames) {
    server_.script("http://tobrel.invalid/", {sends(answer(200, "by proxy"))});
    server_.script("tobrel.invalid:443", {sends(answer(407, ""))});
    std::string proxy = "http://me:secret@127.0.0.1:" + std::to_string(server_.port());
    setenv("http_proxy", proxy.c_str(), 1);
    setenv("https_proxy", proxy.c_str(), 1);
    EXPECT_EQ(ask({.url = "http://tobrel.invalid/x"}).data, "by proxy");
    URLRequest request{.url = "https://tobrel.invalid/x"};
    request.setValue("secret", "X-API-Key");
    URLSessionAnswer refused = ask(request);
    expectFailure(refused, -1004);
    EXPECT_THAT(refused.error->text, HasSubstr("proxy"));
    EXPECT_EQ(server_.requests()[1].method(), "CONNECT");
    EXPECT_THAT(server_.requests()[1].bytes, Not(HasSubstr("X-API-Key")));
}

}  // namespace
}  // namespace tobrel
