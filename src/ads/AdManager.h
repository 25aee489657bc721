/*
 * Declares a scene component whose instances share one banner, one call counter and one kept
 * instance through statics, while ad ids and listener records belong to each instance. The Show
 * and Hide methods are what the scene calls, the Handle methods answer the services' events, and
 * the private Request methods load ads. awake has to come before start, and onDestroy takes off
 * what start attached.
 */
#pragma once
// The game's one front to the two ad services. The first manager created survives scene
// loads; a copy brought by a scene loaded again removes itself.

#include <memory>
#include <string>
#include <vector>

#include "platform/AdServices.h"
#include "platform/Widgets.h"

class AdManager : public luma::SceneComponent {
    LUMA_COMPONENT(AdManager)
public:
    // When set, banner and interstitial requests name the simulator and this device as test
    // devices.
    bool TestAds = false;
    bool serviceAds = true;

    // True until the first awake of a run has set up the network.
    static bool firstTime;
    static luma::Ref<AdManager> admanagerInstance;

    void awake() override;
    void start() override;
    void onDestroy() override;

    void ShowNetworkBanner();
    void HideNetworkBanner();
    void ShowNetworkInterstitial();
    void ShowNetworkRewardVideo();
    void ShowServiceVideoAd();
    void ShowServiceRewardVideoAd();

    // Banner listeners.
    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const std::string& message);
    void HandleOnAdOpened();
    void HandleOnAdClosed();
    void HandleOnAdLeavingApplication();
    // Rewarded-video listeners.
    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoStarted();
    void HandleRewardBasedVideoRewarded(const luma::AdReward& reward);
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoLeftApplication();

    static int getValidadorAnuncio() { return validadorAnuncio; }
    static const std::shared_ptr<luma::BannerAd>& getBannerView() { return bannerView; }
    const std::shared_ptr<luma::InterstitialAd>& getInterstitialView() const { return interstitialView; }

private:
    void RequestBanner();
    void RequestInterstitial();
    void RequestRewardBasedVideo();
    void HandleSHowResult(luma::ShowResult result);

    luma::AdRequest buildRequest(bool withTestDevices);
    luma::AdServiceHost& services();
    void detachListeners();

    static std::shared_ptr<luma::BannerAd> bannerView;
    std::shared_ptr<luma::InterstitialAd> interstitialView;
    // Not owned: it points at the network's own object, and stays null until a start fills it in.
    luma::RewardBasedVideoAd* rewardBasedVideoAd = nullptr;
    static int validadorAnuncio;
    std::string appID;
    std::string bannerID = " ";
    std::string interstitialID = " ";
    std::string rewardVideoID = " ";

    // The listener ids this instance attached, to take them off again when it goes.
    std::shared_ptr<luma::BannerAd> listenedBanner;
    // Not owned either; null when no video listeners are attached.
    luma::RewardBasedVideoAd* listenedVideo = nullptr;
    std::vector<int> bannerListeners;
    std::vector<int> videoListeners;
};
