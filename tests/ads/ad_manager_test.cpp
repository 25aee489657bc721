// The ad manager over the local ad stand-ins: one manager per run, what it asks of the
// services, the every-second-call rule, rewarded videos and the log lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ads/AdManager.h"
#include "game/User.h"
#include "jobs/RewardVideoController.h"
#include "platform/AdServices.h"
#include "support/TestWorld.h"

using luma::ShowResult;
using luma::test::TestWorld;

namespace {

std::string scene(bool testAds = false) {
    return R"({"name": "Root", "children": [
      {"name": "User", "components": [{"class": "User"}]},
      {"name": "AdManager", "components": [{"class": "AdManager", "TestAds": )" +
           std::string(testAds ? "true" : "false") + R"(,
         "appID": "app-1", "bannerID": "banner-1", "interstitialID": "inter-1", "rewardVideoID": "video-1"}]},
      {"name": "RewardVideo", "components": [{"class": "RewardVideoController", "updateTime": 0}]}]})";
}

struct Ads : ::testing::Test {
    TestWorld w;
    void load(bool testAds = false, bool templates = true) {
        // The stand-in's overlay and banner, as the game lays them out.
        if (templates)
            for (const char* resource :
                 {luma::AdServiceHost::OVERLAY_TEMPLATE, luma::AdServiceHost::BANNER_TEMPLATE}) {
                std::ifstream in(std::string(LUMA_SOURCE_ASSETS) + "/" + resource + ".json");
                std::stringstream text;
                text << in.rdbuf();
                w.writeAsset(resource, text.str());
            }
        ASSERT_NE(w.loadScene(scene(testAds)), nullptr);
        w.frames(2);  // starts, then the first reports
    }
    luma::AdServiceHost& host() { return luma::AdServiceHost::of(*w.engine); }
    luma::LocalAdNetwork& net() { return host().localNetwork(); }
    luma::LocalVideoAdService& video() { return host().localVideo(); }
    AdManager& ads() { return *w.find("AdManager")->getComponent<AdManager>(); }
    double balance() { return w.find("User")->getComponent<User>()->money; }
    int managers() {
        int n = 0;
        for (auto& r : w.engine->roots())
            if (!r->destroyPending()) {
                std::vector<luma::SceneNode*> stack{r.get()};
                while (!stack.empty()) {
                    auto* s = stack.back();
                    stack.pop_back();
                    if (s->getComponent<AdManager>()) ++n;
                    for (auto& c : s->children()) stack.push_back(c.get());
                }
            }
        return n;
    }
    std::vector<std::string> kinds() {
        std::vector<std::string> out;
        for (auto& r : net().requests) out.push_back(r.kind + ":" + r.adUnitId);
        return out;
    }
};

TEST_F(Ads, StartsTheNetworkAndLoadsInterstitialBannerThenRewardedVideo) {
    load();
    EXPECT_EQ(net().initializeCount, 1);
    EXPECT_EQ(net().appId, "app-1");
    EXPECT_EQ(kinds(),
              (std::vector<std::string>{"interstitial:inter-1", "banner:banner-1", "rewardedVideo:video-1"}));
    EXPECT_TRUE(w.log->contains("HandleAdLoaded event received"));
    EXPECT_TRUE(w.log->contains("HandleRewardBasedVideoLoaded event received"));
    EXPECT_TRUE(ads().getInterstitialView()->isLoaded());
    EXPECT_EQ(w.log->errorCount(), 0);
}

TEST_F(Ads, TestDevicesOnlyOnBannerAndInterstitial) {
    w.system->id = "DEVICE-42";
    load(/*testAds=*/true);
    ASSERT_EQ(net().requests.size(), 3u);
    for (auto& r : net().requests) {
        SCOPED_TRACE(r.kind);
        if (r.kind == "rewardedVideo")
            EXPECT_TRUE(r.request.testDevices.empty());
        else
            EXPECT_EQ(r.request.testDevices, (std::vector<std::string>{"SIMULATOR", "DEVICE-42"}));
    }
    w.restart();
    load(/*testAds=*/false);
    for (auto& r : net().requests) EXPECT_TRUE(r.request.testDevices.empty()) << r.kind;
}

TEST_F(Ads, SceneLoadedAgainKeepsOneManagerAndOneStart) {
    load();
    AdManager* first = &ads();
    ASSERT_NE(w.loadScene(scene()), nullptr);
    w.frames(2);
    EXPECT_EQ(managers(), 1);
    EXPECT_EQ(&ads(), first);
    EXPECT_EQ(AdManager::admanagerInstance.get(), first);
    EXPECT_EQ(net().initializeCount, 1);
    EXPECT_EQ(net().bannersCreated, 1);
    EXPECT_EQ(net().interstitialsCreated, 1);
    EXPECT_EQ(AdManager::getBannerView()->onAdLoaded.size(), 1u);
    EXPECT_EQ(net().rewardBasedVideo().onAdClosed.size(), 1u);

    // The kept manager still pays through the new scene's reward button.
    video().forcedResult = ShowResult::Finished;
    double before = balance();
    ads().ShowServiceRewardVideoAd();
    w.frames(2);
    EXPECT_DOUBLE_EQ(balance() - before, 50000);
}

TEST_F(Ads, ServiceVideoShowsOnEverySecondCall) {
    load();
    std::vector<size_t> shownAfter;
    for (int i = 0; i < 4; ++i) {
        ads().ShowServiceVideoAd();
        shownAfter.push_back(video().shown.size());
    }
    EXPECT_EQ(shownAfter, (std::vector<size_t>{0, 1, 1, 2}));
    EXPECT_EQ(AdManager::getValidadorAnuncio(), 5);
}

TEST_F(Ads, ACallOnItsTurnWithoutAReadyVideoIsLost) {
    load();
    video().setReady("video", false);
    ads().ShowServiceVideoAd();  // 1: never
    ads().ShowServiceVideoAd();  // 2: its turn, not ready
    video().setReady("video", true);
    ads().ShowServiceVideoAd();  // 3: never, although ready now
    EXPECT_TRUE(video().shown.empty());
    ads().ShowServiceVideoAd();  // 4
    EXPECT_EQ(video().shown.size(), 1u);
}

TEST_F(Ads, InterstitialIsReplacedAfterEveryShowCall) {
    net().fill = false;
    load();
    EXPECT_TRUE(w.log->contains("HandleFailedToReceiveAd event received with message: No fill"));
    EXPECT_TRUE(w.log->contains("HandleRewardBasedVideoFailedToLoad event received with message: No fill"));
    auto old = ads().getInterstitialView();
    ads().ShowNetworkInterstitial();
    EXPECT_EQ(net().interstitialShows, 0);
    EXPECT_EQ(net().interstitialsDestroyed, 1);
    EXPECT_EQ(net().interstitialsCreated, 2);
    EXPECT_NE(ads().getInterstitialView(), old);
    EXPECT_EQ(net().requests.back().kind, "interstitial");

    net().fill = true;
    ads().ShowNetworkInterstitial();  // the replacement has not reported yet
    EXPECT_EQ(net().interstitialShows, 0);
    w.frames(1);
    ads().ShowNetworkInterstitial();
    EXPECT_EQ(net().interstitialShows, 1);
    EXPECT_EQ(net().interstitialsCreated, 4);
    EXPECT_NE(w.find("AdOverlay"), nullptr);
}

TEST_F(Ads, RewardedVideoResults) {
    struct Case {
        ShowResult result;
        double pay;
        const char* line;
        bool error;
    } cases[] = {
        {ShowResult::Skipped, 0, "Ad was skipped", false},
        {ShowResult::Failed, 0, "The ad fialed to be shown", true},
        {ShowResult::Finished, 50000, nullptr, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        w.restart();
        load();
        video().forcedResult = c.result;
        double before = balance();
        ads().ShowServiceRewardVideoAd();
        w.frames(2);
        EXPECT_DOUBLE_EQ(balance() - before, c.pay);
        EXPECT_EQ(w.log->errorCount(), c.error ? 1 : 0);
        if (c.line) {
            ASSERT_FALSE(w.log->lines.empty());
            EXPECT_EQ(w.log->lines.back().text, c.line);
        }
        w.frames(5);
        EXPECT_DOUBLE_EQ(balance() - before, c.pay);  // paid once at most
    }
}

TEST_F(Ads, RewardedVideoNotReadyShowsNothing) {
    load();
    video().setReady("rewardedVideo", false);
    double before = balance();
    ads().ShowServiceRewardVideoAd();
    w.frames(3);
    EXPECT_TRUE(video().shown.empty());
    EXPECT_DOUBLE_EQ(balance(), before);
}

TEST_F(Ads, OverlayCountsDownOrIsSkipped) {
    load();
    host().overlaySeconds = 3;
    double before = balance();
    ads().ShowServiceRewardVideoAd();
    luma::SceneNode* overlay = w.find("AdOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(w.find("AdOverlay/Countdown")->getComponent<luma::TextLabel>()->text, "3");
    w.engine->click(w.find("AdOverlay/Skip"));
    w.frames(2);
    EXPECT_EQ(w.find("AdOverlay"), nullptr);
    EXPECT_TRUE(w.log->contains("Ad was skipped"));
    EXPECT_DOUBLE_EQ(balance(), before);

    ads().ShowServiceRewardVideoAd();
    w.seconds(2);
    EXPECT_NE(w.find("AdOverlay"), nullptr);
    w.seconds(1.2);
    EXPECT_EQ(w.find("AdOverlay"), nullptr);
    EXPECT_DOUBLE_EQ(balance() - before, 50000);
}

TEST_F(Ads, WithoutItsTemplateAShownAdEndsSkippedAndSaysWhy) {
    load(false, /*templates=*/false);
    double before = balance();
    ads().ShowServiceRewardVideoAd();
    EXPECT_EQ(w.find("AdOverlay"), nullptr);
    w.frames(2);
    EXPECT_TRUE(w.log->contains("Ad was skipped"));
    EXPECT_TRUE(w.log->contains("the ad stand-in has no template Prefabs/UI/AdOverlay"));
    EXPECT_DOUBLE_EQ(balance(), before);
    ads().ShowNetworkBanner();
    EXPECT_EQ(w.find("AdBanner"), nullptr);
}

TEST_F(Ads, NetworkRewardedVideoLogsButPaysNothingAndLoadsTheNext) {
    load();
    net().watchToEnd = true;
    double before = balance();
    size_t requests = net().requests.size();
    ads().ShowNetworkRewardVideo();
    EXPECT_EQ(net().rewardedShows, 1);
    ads().ShowNetworkRewardVideo();  // the shown one is used up
    EXPECT_EQ(net().rewardedShows, 1);
    w.frames(3);
    EXPECT_DOUBLE_EQ(balance(), before);
    for (const char* line :
         {"HandleRewardBasedVideoOpened event received", "HandleRewardBasedVideoStarted event received",
          "The ad was shown successfully", "HandleRewardBasedVideoClosed event received"})
        EXPECT_TRUE(w.log->contains(line)) << line;
    ASSERT_EQ(net().requests.size(), requests + 1);
    EXPECT_EQ(net().requests.back().kind, "rewardedVideo");
    w.frames(1);

    // Skipped: closed without the reward line.
    net().watchToEnd = false;
    ads().ShowNetworkRewardVideo();
    EXPECT_EQ(net().rewardedShows, 2);
    w.frames(3);
    int rewardedLines = 0, closedLines = 0;
    for (auto& l : w.log->lines) {
        rewardedLines += l.text == "The ad was shown successfully";
        closedLines += l.text == "HandleRewardBasedVideoClosed event received";
    }
    EXPECT_EQ(rewardedLines, 1);
    EXPECT_EQ(closedLines, 2);
    EXPECT_DOUBLE_EQ(balance(), before);
}

TEST_F(Ads, BannerShowsAndHides) {
    load();
    ads().ShowNetworkBanner();
    EXPECT_TRUE(net().bannerVisible);
    EXPECT_NE(w.find("AdBanner"), nullptr);
    ads().HideNetworkBanner();
    w.frames(1);
    EXPECT_FALSE(net().bannerVisible);
    EXPECT_EQ(w.find("AdBanner"), nullptr);
}

TEST_F(Ads, DestroyedManagerLeavesNoListenersBehind) {
    load();
    auto banner = AdManager::getBannerView();
    w.find("AdManager")->destroy();
    w.frames(1);
    EXPECT_EQ(banner->onAdLoaded.size(), 0u);
    EXPECT_EQ(net().rewardBasedVideo().onAdRewarded.size(), 0u);
    banner->load({});
    w.frames(2);  // a late report reaches nobody, and nothing breaks
    EXPECT_EQ(w.log->errorCount(), 0);
}

}  // namespace

TEST(AdOverlay, SpeaksThePlayersLanguageFromTheTranslationTable) {
    struct Case {
        const char* lang;
        const char* video;
        const char* ad;
        const char* skip;
    };
    for (const Case& c :
         {Case{"en", "Rewarded video", "Ad", "Skip"}, Case{"pt-BR", "Vídeo premiado", "Anúncio", "Pular"}}) {
        SCOPED_TRACE(c.lang);
        TestWorld w(/*gameAssets=*/true);
        w.system->lang = c.lang;
        ASSERT_NE(w.loadScene(R"({"name": "Main", "children": [{"$include": "Scenes/Main/Game.json"},
          {"name": "AdManager", "components": [{"class": "AdManager", "appID": "app-1", "bannerID": "banner-1",
           "interstitialID": "inter-1", "rewardVideoID": "video-1"}]}]})"),
                  nullptr);
        w.frames(2);
        AdManager& ads = *w.find("AdManager")->getComponent<AdManager>();
        auto text = [&](const char* path) {
            luma::SceneNode* n = w.find(path);
            return n ? n->getComponent<luma::TextLabel>()->text : std::string("(none)");
        };
        ads.ShowServiceRewardVideoAd();
        EXPECT_EQ(text("AdOverlay/Title"), c.video);
        EXPECT_EQ(text("AdOverlay/Skip"), c.skip);
        w.engine->click(w.find("AdOverlay/Skip"));
        w.frames(2);
        ads.ShowNetworkInterstitial();
        EXPECT_EQ(text("AdOverlay/Title"), c.ad);
        luma::AdServiceHost::of(*w.engine).setBannerVisible(true);
        EXPECT_EQ(text("AdBanner"), c.ad);
    }
}
