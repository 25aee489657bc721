#pragma once
// Asks for a rating once per run, from the second day of play on, after 300 seconds.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Services.h"
#include "platform/Widgets.h"

class RatingController : public luma::SceneComponent {
    LUMA_COMPONENT(RatingController)
public:
    // A moment as a UTC file time (100-nanosecond steps since 1601-01-01 00:00 UTC).
    struct JsonDateTime {
        int64_t value = 0;

        template <class V>
        void fields(V& v) {
            v("value", value);
        }

        // A local reading is converted to UTC first.
        static JsonDateTime fromLocal(luma::Clock& clock, const luma::DateTime& local);
        // The UTC calendar reading of value.
        luma::DateTime toDateTime() const;
        // False for file times no calendar reading can hold (negative, past year 9999).
        bool isValid() const;
    };

    luma::Ref<luma::SceneNode> rateScreen;
    // The app's details page in the store; the package id goes into its "id" query.
    std::string storeUrl;
    std::string packageId;

    void start() override;
    void update() override;
    double nextDue() const override;
    void avaliar();

    float getCountTime() const { return countTime; }
    bool getPodeMostrar() const { return podeMostrar; }

private:
    float countTime = 300;
    bool podeMostrar = true;
    int rated = 0;
};
