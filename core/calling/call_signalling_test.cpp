#include "core/calling/call_signalling.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(CallSignallingTest, IceServerAddressesBecomeWhatTheMediaStackTakes) {
    struct Row {
        const char* url;
        std::optional<QString> stun;
        std::optional<QString> turn;
    } rows[] = {
        {"stun:stun.example.net:3478", QStringLiteral("stun://stun.example.net:3478"), std::nullopt},
        {"stun://stun.example.net", QStringLiteral("stun://stun.example.net"), std::nullopt},
        {"stun:[2001:db8::1]:3478", QStringLiteral("stun://[2001:db8::1]:3478"), std::nullopt},
        {"turn:turn.example.net:3478?transport=udp", std::nullopt,
         QStringLiteral("turn://u%40x:p%3Aw%2F@turn.example.net:3478?transport=udp")},
        {"turns:turn.example.net:5349", std::nullopt,
         QStringLiteral("turns://u%40x:p%3Aw%2F@turn.example.net:5349")},
        // Text that would move the credentials to another host or path.
        {"turn:evil@turn.example.net:3478", std::nullopt, std::nullopt},
        {"turn:turn.example.net/other:3478", std::nullopt, std::nullopt},
        {"turn:turn.example.net:3478?transport=udp&x=@evil", std::nullopt, std::nullopt},
        {"stun:stun.example.net?transport=udp", std::nullopt, std::nullopt},
        {"stun:", std::nullopt, std::nullopt},
        {"http://stun.example.net", std::nullopt, std::nullopt},
        {"turn:host name:3478", std::nullopt, std::nullopt},
        {"turns:turn..example.net:5349", std::nullopt, std::nullopt},
        {"turn:9", std::nullopt, std::nullopt},
        {"stun:[2001:db8::zz]:3478", std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const QString url = QString::fromUtf8(row.url);
        EXPECT_EQ(stunServerUri(url), row.stun);
        const std::optional<QString> turn = turnServerUri(url, QStringLiteral("u@x"), QStringLiteral("p:w/"));
        EXPECT_EQ(turn, row.turn);
        if (turn) {
            const QUrl parsed(*turn, QUrl::StrictMode);
            EXPECT_EQ(parsed.host(), QStringLiteral("turn.example.net"));
            EXPECT_EQ(parsed.userName(QUrl::FullyDecoded), QStringLiteral("u@x"));
            EXPECT_EQ(parsed.password(QUrl::FullyDecoded), QStringLiteral("p:w/"));
        }
    }
}

TEST(CallSignallingTest, TheServiceAnswerAndCandidatesAreReadStrictly) {
    EXPECT_EQ(remoteAnswerFrom({{"sdp", "v=0\r\n"}})->type, QStringLiteral("answer"));
    EXPECT_EQ(remoteAnswerFrom({{"sdp", "v=0\r\n"}, {"sdp_type", "answer"}})->sdp, QStringLiteral("v=0\r\n"));
    EXPECT_FALSE(remoteAnswerFrom({{"sdp", "v=0\r\n"}, {"sdp_type", "offer"}})) << "our offer gets an answer";
    EXPECT_FALSE(remoteAnswerFrom({{"sdp", ""}}));
    EXPECT_FALSE(remoteAnswerFrom({{"sdp", 7}}));

    const IceCandidate full =
        serverIceCandidateFrom({{"candidate", "candidate:1 1 udp 1 192.0.2.1 5000 typ host"},
                                {"sdp_mid", "0"},
                                {"sdp_mline_index", 1}});
    EXPECT_EQ(full.sdpMid, std::optional(QStringLiteral("0")));
    EXPECT_EQ(full.sdpMLineIndex, std::optional(1));
    EXPECT_FALSE(serverIceCandidateFrom({{"candidate", "c"}, {"sdp_mline_index", -1}}).sdpMLineIndex);
    EXPECT_FALSE(serverIceCandidateFrom({{"candidate", "c"}, {"sdp_mline_index", 5000}}).sdpMLineIndex);
    EXPECT_TRUE(serverIceCandidateFrom(Json::object()).candidate.isEmpty()) << "the end of the candidates";

    const std::vector<IceServer> servers = iceServersFrom(
        Json::array({{{"urls", "stun:a"}},
                     {{"urls", {"turn:b", 3, "turns:c"}}, {"username", "u"}, {"credential", "p"}},
                     {{"urls", Json::array()}},
                     "stray",
                     {{"username", "u"}}}));
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[1].urls, (QStringList{QStringLiteral("turn:b"), QStringLiteral("turns:c")}));
    EXPECT_EQ(servers[1].credential, QStringLiteral("p"));
    EXPECT_TRUE(iceServersFrom(Json::object()).empty());

    EXPECT_EQ(maskIcePassword(QStringLiteral("a=ice-ufrag:x\r\na=ice-pwd:secret\r\n")),
              QStringLiteral("a=ice-ufrag:x\r\na=ice-pwd:***\r\n"));
}

} // namespace
} // namespace velquin
