/*
 * Runs the game's advertising from one manager kept for the whole run. It drives an ad network
 * (banner, interstitial, rewarded video) and a separate video service, and only the service's
 * finished rewarded video leads to a payment. The first manager to awake becomes the kept
 * instance, initialises the network and requests the first banner and interstitial; its start then
 * attaches listeners and requests the rewarded video. Interstitial and rewarded-video objects live
 * on the kept instance, while the banner and the turn counter are static, so a request made
 * through a short-lived copy still lands in the same place.
 */
#include "ads/AdManager.h"

#include "jobs/RewardVideoController.h"
#include "platform/Engine.h"
#include "ui/Tradutor.h"

using luma::AdReward;
using luma::ShowResult;

std::shared_ptr<luma::BannerAd> AdManager::bannerView;
// Counts calls to ShowServiceVideoAd, not videos shown. Starting at 1 makes the first call of a
// run pass without an ad.
int AdManager::validadorAnuncio = 1;
bool AdManager::firstTime = true;
luma::Ref<AdManager> AdManager::admanagerInstance;

LUMA_REGISTER(AdManager) {
    b.data("TestAds", &AdManager::TestAds);
    b.data("serviceAds", &AdManager::serviceAds);
    b.data("appID", &AdManager::appID);
    b.data("bannerID", &AdManager::bannerID);
    b.data("interstitialID", &AdManager::interstitialID);
    b.data("rewardVideoID", &AdManager::rewardVideoID);
    b.staticState("validadorAnuncio", &AdManager::validadorAnuncio);
    b.staticState("firstTime", &AdManager::firstTime);
    b.staticState("admanagerInstance", &AdManager::admanagerInstance);
    b.op("ShowNetworkBanner", &AdManager::ShowNetworkBanner);
    b.op("HideNetworkBanner", &AdManager::HideNetworkBanner);
    b.op("ShowNetworkInterstitial", &AdManager::ShowNetworkInterstitial);
    b.op("ShowNetworkRewardVideo", &AdManager::ShowNetworkRewardVideo);
    b.op("ShowServiceVideoAd", &AdManager::ShowServiceVideoAd);
    b.op("ShowServiceRewardVideoAd", &AdManager::ShowServiceRewardVideoAd);
    // Statics outlive an engine, so a new run must clear them. With firstTime left false, awake
    // would return early and the network would not be initialised for the new run.
    b.resetStatics([] {
        AdManager::bannerView = nullptr;
        AdManager::validadorAnuncio = 1;
        AdManager::firstTime = true;
        AdManager::admanagerInstance = nullptr;
    });
}

luma::AdServiceHost& AdManager::services() {
    return luma::AdServiceHost::of(engine());
}

void AdManager::awake() {
    if (!admanagerInstance)
        admanagerInstance = this;
    else if (admanagerInstance.get() != this)
        node()->destroy();  // a copy brought by a scene loaded again
    // A copy does not return after asking for its own destruction, so this flag is what keeps it
    // from initialising the network and requesting ads a second time.
    if (!firstTime) return;
    firstTime = false;
    engine().keepAcrossLoads(node());
    // The stand-in's overlay speaks the player's language, from the game's table.
    services().caption = [](const std::string& key) {
        // A missing or empty translation falls back to the key itself, so the caption still shows
        // something.
        std::optional<std::string> text = Tradutor::texto(key);
        return text && !text->empty() ? *text : key;
    };
    // The network gets its app id before the first ads are requested. The instance is already set
    // above, so both requests store their result where later calls look for it.
    services().network().initialize(appID);
    RequestInterstitial();
    admanagerInstance->RequestBanner();
}

void AdManager::start() {
    // A copy that removed itself at creation starts nothing.
    if (node()->destroyPending()) return;
    // Handlers hold a reference that reads as null once the manager is gone, rather than a bare
    // this, so an event arriving late is dropped.
    luma::Ref<AdManager> self(this);
    if (bannerView) {
        // Remembers the very banner the handlers are attached to. RequestBanner can replace the
        // static one, and the ids must be removed from the object that issued them.
        listenedBanner = bannerView;
        bannerListeners = {
            bannerView->onAdLoaded.add([self] {
                if (auto* m = self.get()) m->HandleOnAdLoaded();
            }),
            bannerView->onAdFailedToLoad.add([self](std::string msg) {
                if (auto* m = self.get()) m->HandleOnAdFailedToLoad(msg);
            }),
            bannerView->onAdOpening.add([self] {
                if (auto* m = self.get()) m->HandleOnAdOpened();
            }),
            bannerView->onAdClosed.add([self] {
                if (auto* m = self.get()) m->HandleOnAdClosed();
            }),
            bannerView->onAdLeavingApplication.add([self] {
                if (auto* m = self.get()) m->HandleOnAdLeavingApplication();
            }),
        };
    }
    // The pointer is written to the kept instance but read below from this object; the two agree
    // because a copy on its way out has already returned.
    if (admanagerInstance) admanagerInstance->rewardBasedVideoAd = &services().network().rewardBasedVideo();
    if (luma::RewardBasedVideoAd* v = rewardBasedVideoAd) {
        listenedVideo = v;
        // The order of this list is a contract with detachListeners, which removes by position: an
        // event added or moved here must be added or moved there, and the expected count of 7
        // changed with it.
        videoListeners = {
            v->onAdLoaded.add([self] {
                if (auto* m = self.get()) m->HandleRewardBasedVideoLoaded();
            }),
            v->onAdFailedToLoad.add([self](std::string msg) {
                if (auto* m = self.get()) m->HandleRewardBasedVideoFailedToLoad(msg);
            }),
            v->onAdOpening.add([self] {
                if (auto* m = self.get()) m->HandleRewardBasedVideoOpened();
            }),
            v->onAdStarted.add([self] {
                if (auto* m = self.get()) m->HandleRewardBasedVideoStarted();
            }),
            v->onAdRewarded.add([self](AdReward r) {
                if (auto* m = self.get()) m->HandleRewardBasedVideoRewarded(r);
            }),
            v->onAdClosed.add([self] {
                if (auto* m = self.get()) m->HandleRewardBasedVideoClosed();
            }),
            v->onAdLeavingApplication.add([self] {
                if (auto* m = self.get()) m->HandleRewardBasedVideoLeftApplication();
            }),
        };
    }
    // Requested after the handlers are attached, so the outcome of this first load reaches them.
    if (admanagerInstance) admanagerInstance->RequestRewardBasedVideo();
}

void AdManager::onDestroy() {
    detachListeners();
}

// The ids were taken in the order the listeners were attached, one per event.
void AdManager::detachListeners() {
    // Five ids means start attached the banner handlers. A manager destroyed before that has an
    // empty list and skips the block.
    if (listenedBanner && bannerListeners.size() == 5) {
        auto& b = *listenedBanner;
        b.onAdLoaded.remove(bannerListeners[0]);
        b.onAdFailedToLoad.remove(bannerListeners[1]);
        b.onAdOpening.remove(bannerListeners[2]);
        b.onAdClosed.remove(bannerListeners[3]);
        b.onAdLeavingApplication.remove(bannerListeners[4]);
    }
    // The rewarded-video object belongs to the network, which outlives every manager.
    if (listenedVideo && videoListeners.size() == 7) {
        auto& v = *listenedVideo;
        v.onAdLoaded.remove(videoListeners[0]);
        v.onAdFailedToLoad.remove(videoListeners[1]);
        v.onAdOpening.remove(videoListeners[2]);
        v.onAdStarted.remove(videoListeners[3]);
        v.onAdRewarded.remove(videoListeners[4]);
        v.onAdClosed.remove(videoListeners[5]);
        v.onAdLeavingApplication.remove(videoListeners[6]);
    }
    // Forgetting the sources and ids makes a second call do nothing.
    listenedBanner = nullptr;
    listenedVideo = nullptr;
    bannerListeners.clear();
    videoListeners.clear();
}

// Test devices are the simulator and the device the game runs on. Banner and interstitial requests
// add them when TestAds is set; the rewarded video passes false whatever TestAds says.
luma::AdRequest AdManager::buildRequest(bool withTestDevices) {
    luma::AdRequest request;
    if (withTestDevices) {
        request.addTestDevice("SIMULATOR");
        request.addTestDevice(engine().services().system->deviceId());
    }
    return request;
}

void AdManager::RequestBanner() {
    // The static pointer is about to be overwritten, so the old banner is taken down first.
    if (bannerView) bannerView->destroy();
    bannerView = services().network().createBanner(bannerID, luma::AdSize::Banner, luma::AdPosition::Bottom);
    bannerView->load(buildRequest(TestAds));
}

void AdManager::RequestInterstitial() {
    // Works on the kept manager even when a copy gets the call, and on this one when none is
    // registered.
    AdManager& keeper = admanagerInstance ? *admanagerInstance : *this;
    if (keeper.interstitialView) keeper.interstitialView->destroy();
    keeper.interstitialView = services().network().createInterstitial(interstitialID);
    keeper.interstitialView->load(buildRequest(TestAds));
}

void AdManager::RequestRewardBasedVideo() {
    AdManager& keeper = admanagerInstance ? *admanagerInstance : *this;
    if (keeper.rewardBasedVideoAd) keeper.rewardBasedVideoAd->load(buildRequest(false), rewardVideoID);
}

void AdManager::ShowNetworkBanner() {
    if (bannerView) bannerView->show();
}

void AdManager::HideNetworkBanner() {
    if (bannerView) bannerView->hide();
}

void AdManager::ShowNetworkInterstitial() {
    AdManager& keeper = admanagerInstance ? *admanagerInstance : *this;
    if (keeper.interstitialView && keeper.interstitialView->isLoaded()) keeper.interstitialView->show();
    // Runs whether or not an ad was shown, so a load that failed earlier is asked for again on
    // each call.
    RequestInterstitial();
}

void AdManager::ShowNetworkRewardVideo() {
    // The pointer stays null until start has run on the kept manager; before that, or while
    // nothing is loaded, the call does nothing.
    if (rewardBasedVideoAd && rewardBasedVideoAd->isLoaded()) rewardBasedVideoAd->show();
}

void AdManager::ShowServiceVideoAd() {
    auto& video = services().video();
    // Every second call may show a video: with the counter at 1 nothing happens, at 2 the video
    // shows if ready, at 3 nothing. The counter also advances when the video was not ready, so a
    // missed turn is not made up on the next call; the next chance comes at 4.
    if (validadorAnuncio % 2 == 0 && video.isReady("video")) video.show("video");
    ++validadorAnuncio;
}

void AdManager::ShowServiceRewardVideoAd() {
    auto& video = services().video();
    // Without a ready video no callback is registered, so HandleSHowResult does not run and
    // nothing is paid.
    if (!video.isReady("rewardedVideo")) return;
    luma::Ref<AdManager> self(this);
    video.show("rewardedVideo", [self](ShowResult result) {
        // The manager that asked may have been a copy on its way out; the kept one answers.
        AdManager* m = self.get() ? self.get() : admanagerInstance.get();
        if (m) m->HandleSHowResult(result);
    });
}

// Only Finished pays. The reward controller is looked up when the result arrives, so if the scene
// then has none, nothing is paid.
void AdManager::HandleSHowResult(ShowResult result) {
    switch (result) {
        case ShowResult::Failed:
            engine().log().error("The ad fialed to be shown");
            break;
        case ShowResult::Skipped:
            engine().log().info("Ad was skipped");
            break;
        case ShowResult::Finished:
            if (auto* reward = engine().findComponent<RewardVideoController>("RewardVideo"))
                reward->getRecompensa();
            break;
    }
}

// The banner handlers only write to the log; no game state depends on them.
void AdManager::HandleOnAdLoaded() {
    engine().log().info("HandleAdLoaded event received");
}

void AdManager::HandleOnAdFailedToLoad(const std::string& message) {
    engine().log().info("HandleFailedToReceiveAd event received with message: " + message);
}

void AdManager::HandleOnAdOpened() {
    engine().log().info("HandleAdOpened event received");
}

void AdManager::HandleOnAdClosed() {
    engine().log().info("HandleAdClosed event received");
}

void AdManager::HandleOnAdLeavingApplication() {
    engine().log().info("HandleAdLeavingApplication event received");
}

void AdManager::HandleRewardBasedVideoLoaded() {
    engine().log().info("HandleRewardBasedVideoLoaded event received");
}

void AdManager::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    engine().log().info("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
}

void AdManager::HandleRewardBasedVideoOpened() {
    engine().log().info("HandleRewardBasedVideoOpened event received");
}

void AdManager::HandleRewardBasedVideoStarted() {
    engine().log().info("HandleRewardBasedVideoStarted event received");
}

// The network's own reward pays nothing in the game: only the video service's
// "rewardedVideo" placement pays, through the reward button.
void AdManager::HandleRewardBasedVideoRewarded(const AdReward&) {
    engine().log().info("The ad was shown successfully");
}

void AdManager::HandleRewardBasedVideoClosed() {
    // Asks for the next video as soon as one closes, watched to the end or not, so that
    // ShowNetworkRewardVideo can find one loaded again.
    if (admanagerInstance) admanagerInstance->RequestRewardBasedVideo();
    engine().log().info("HandleRewardBasedVideoClosed event received");
}

void AdManager::HandleRewardBasedVideoLeftApplication() {
    engine().log().info("HandleRewardBasedVideoLeftApplication event received");
}
