#pragma once
// The two advertising services the game talks to, behind small interfaces, and the
// local stand-ins that answer them when no real service can be reached (desktop builds,
// tests). The stand-ins "load" ads after a frame and "show" them as an overlay in the
// scene: a dimmed panel with a title, a short countdown and a skip control, laid out by
// the template AdServiceHost::OVERLAY_TEMPLATE (the banner by BANNER_TEMPLATE).
//
// Every report (loaded, failed, opened, closed, rewarded, a show result) is delivered
// from the host component's update, so game code always hears from the services on the
// engine's main loop, never from inside the call that asked.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Registry.h"
#include "platform/Widgets.h"

namespace luma {

class Engine;

// A list of listeners; each add gives an id to remove it with (a listener's owner
// removes itself before it is deleted).
template <class... A>
class AdEvent {
public:
    using Handler = std::function<void(A...)>;
    int add(Handler h) {
        handlers_.emplace_back(++last_, std::move(h));
        return last_;
    }
    void remove(int id) {
        std::erase_if(handlers_, [id](const auto& e) { return e.first == id; });
    }
    void raise(A... args) const {
        auto copy = handlers_;  // a listener may add or remove listeners
        for (auto& [id, h] : copy)
            if (h) h(args...);
    }
    size_t size() const { return handlers_.size(); }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int last_ = 0;
};

// One ad request; built anew for every load.
struct AdRequest {
    std::vector<std::string> testDevices;
    AdRequest& addTestDevice(std::string id) {
        testDevices.push_back(std::move(id));
        return *this;
    }
};

struct AdReward {
    std::string type;
    double amount = 0;
    template <class V>
    void fields(V& v) {
        v("type", type);
        v("amount", amount);
    }
};

enum class AdSize { Banner };
enum class AdPosition { Top, Bottom };

class BannerAd {
public:
    virtual ~BannerAd() = default;
    virtual void load(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;

    AdEvent<> onAdLoaded;
    AdEvent<std::string> onAdFailedToLoad;  // the service's message
    AdEvent<> onAdOpening;
    AdEvent<> onAdClosed;
    AdEvent<> onAdLeavingApplication;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void load(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;

    AdEvent<> onAdLoaded;
    AdEvent<std::string> onAdFailedToLoad;
    AdEvent<> onAdOpening;
    AdEvent<> onAdClosed;
};

// The app's one rewarded-video object.
class RewardBasedVideoAd {
public:
    virtual ~RewardBasedVideoAd() = default;
    virtual void load(const AdRequest& request, const std::string& adUnitId) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;

    AdEvent<> onAdLoaded;
    AdEvent<std::string> onAdFailedToLoad;
    AdEvent<> onAdOpening;
    AdEvent<> onAdStarted;
    AdEvent<AdReward> onAdRewarded;
    AdEvent<> onAdClosed;
    AdEvent<> onAdLeavingApplication;
};

class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    virtual void initialize(const std::string& appId) = 0;
    virtual std::shared_ptr<BannerAd> createBanner(const std::string& adUnitId, AdSize size,
                                                   AdPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) = 0;
    virtual RewardBasedVideoAd& rewardBasedVideo() = 0;
};

enum class ShowResult { Failed, Skipped, Finished };

class VideoAdService {
public:
    virtual ~VideoAdService() = default;
    virtual bool isReady(const std::string& placement) = 0;
    virtual void show(const std::string& placement) = 0;
    virtual void show(const std::string& placement, std::function<void(ShowResult)> onResult) = 0;
};

// ---- The local stand-ins ----

class AdServiceHost;

// What a stand-in was asked, for tests and for the log of a desktop run.
struct AdRequestRecord {
    std::string kind;  // "banner", "interstitial", "rewardedVideo"
    std::string adUnitId;
    AdRequest request;
};

class LocalAdNetwork : public AdNetwork {
public:
    explicit LocalAdNetwork(AdServiceHost& host) : host_(host) {}

    void initialize(const std::string& appId) override;
    std::shared_ptr<BannerAd> createBanner(const std::string& adUnitId, AdSize size,
                                           AdPosition position) override;
    std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) override;
    RewardBasedVideoAd& rewardBasedVideo() override;

    // Settings: whether loads succeed, and the message of a failed one.
    bool fill = true;
    std::string failMessage = "No fill";
    // The reward reported for a rewarded video watched to its end.
    AdReward reward{"coins", 1};
    // When set, a shown interstitial or rewarded video ends on the next frame without an
    // overlay: watched to the end (true) or skipped (false).
    std::optional<bool> watchToEnd;

    // What happened, newest last.
    int initializeCount = 0;
    std::string appId;
    std::vector<AdRequestRecord> requests;
    int bannersCreated = 0;
    int interstitialsCreated = 0;
    int interstitialsDestroyed = 0;
    int interstitialShows = 0;
    int rewardedShows = 0;
    bool bannerVisible = false;

    AdServiceHost& host() { return host_; }

private:
    AdServiceHost& host_;
    std::unique_ptr<RewardBasedVideoAd> rewarded_;
};

class LocalVideoAdService : public VideoAdService {
public:
    explicit LocalVideoAdService(AdServiceHost& host) : host_(host) {}

    bool isReady(const std::string& placement) override;
    void show(const std::string& placement) override;
    void show(const std::string& placement, std::function<void(ShowResult)> onResult) override;

    // Settings: placements are ready unless set otherwise; with a forced result every
    // showing ends on the next frame with that result, without an overlay.
    void setReady(const std::string& placement, bool ready) { ready_[placement] = ready; }
    std::optional<ShowResult> forcedResult;

    std::vector<std::string> shown;  // placements shown, in order

private:
    AdServiceHost& host_;
    std::map<std::string, bool> ready_;
};

// The engine-side home of the services: a component on a node kept across scene loads.
// It delivers queued reports each frame and draws the overlay of a showing ad.
class AdServiceHost : public SceneComponent {
    LUMA_COMPONENT(AdServiceHost)
public:
    AdServiceHost();
    ~AdServiceHost() override;

    // The host of an engine, created (with the local stand-ins) on first use.
    static AdServiceHost& of(Engine& engine);

    AdNetwork& network() { return *network_; }
    VideoAdService& video() { return *video_; }
    // Puts real services in place of the stand-ins.
    void setNetwork(std::shared_ptr<AdNetwork> n) { network_ = std::move(n); }
    void setVideo(std::shared_ptr<VideoAdService> v) { video_ = std::move(v); }
    LocalAdNetwork& localNetwork() { return *localNetwork_; }
    LocalVideoAdService& localVideo() { return *localVideo_; }

    // Queues a report for the next update.
    void post(std::function<void()> report);
    // Shows the full-screen overlay for `seconds`, titled by the caption of titleKey;
    // finished (true) when the countdown ran out, false when skipped (or when there is no
    // overlay to show). Replaces an overlay that is showing (as skipped).
    void showOverlay(const std::string& titleKey, float seconds, std::function<void(bool finished)> onEnd);
    bool overlayShowing() const { return overlayEnd_ != nullptr; }
    void setBannerVisible(bool visible);

    float overlaySeconds = 5;  // the countdown of a shown ad

    // The templates' texts are keys of the game's translation table, and so is the title
    // (AD_KEY, REWARDED_VIDEO_KEY); the game hands its lookup here. Without one the keys
    // themselves show.
    std::function<std::string(const std::string& key)> caption;
    static inline const std::string AD_KEY = "ANUNCIO";
    static inline const std::string REWARDED_VIDEO_KEY = "VIDEO_RECOMPENSADO";
    static constexpr const char* OVERLAY_TEMPLATE = "Prefabs/UI/AdOverlay";
    static constexpr const char* BANNER_TEMPLATE = "Prefabs/UI/AdBanner";
    std::string captionOf(const std::string& key) const { return caption ? caption(key) : key; }

    void update() override;
    double nextDue() const override { return queue_.empty() && !overlayEnd_ ? kNever : kEveryFrame; }
    void skip();  // the overlay's skip control

private:
    // A root copy of the template, named as the template, its texts in the player's words;
    // none (logged) when the template cannot be loaded.
    SceneNode* place(const char* resource);
    bool buildOverlay(const std::string& titleKey);
    void endOverlay(bool finished);
    static Ref<AdServiceHost> current_;

    std::shared_ptr<AdNetwork> network_;
    std::shared_ptr<VideoAdService> video_;
    std::shared_ptr<LocalAdNetwork> localNetwork_;
    std::shared_ptr<LocalVideoAdService> localVideo_;
    std::vector<std::function<void()>> queue_;
    Ref<SceneNode> overlay_;
    Ref<SceneNode> banner_;
    Ref<TextLabel> countdown_;
    float left_ = 0;
    std::function<void(bool)> overlayEnd_;
};

}  // namespace luma
