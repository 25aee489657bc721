// The least a game window can do: a 1280 x 720 window whose frame SDL's software renderer
// clears and presents 60 times a second (no GPU here: a GL renderer would be drawn by the
// CPU too, through Mesa). The window benchmarks measure the game beside it.
// --report-first-frame prints the moment the first frame was shown, as the game does.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <ctime>

int main(int argc, char** argv) {
    bool report = argc > 1 && std::strcmp(argv[1], "--report-first-frame") == 0;
    SDL_SetMainReady();
    // SDL's software renderer on the window's own pixels: left alone SDL would show them
    // through a GL texture, which here is Mesa drawing on the CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                                          720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
        return 1;
    }
    const Uint64 freq = SDL_GetPerformanceFrequency();
    for (bool first = true, quit = false; !quit; first = false) {
        Uint64 start = SDL_GetPerformanceCounter();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) quit = true;
        SDL_SetRenderDrawColor(renderer, 242, 238, 230, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        if (first && report) {
            timespec t{};
            clock_gettime(CLOCK_MONOTONIC, &t);
            std::fprintf(stderr, "first frame shown at %.6f\n", t.tv_sec + t.tv_nsec / 1e9);
            std::fflush(stderr);
        }
        double left = 1.0 / 60 - static_cast<double>(SDL_GetPerformanceCounter() - start) / freq;
        if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000));
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
