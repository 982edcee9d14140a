/*
 * Runs the simulator. Start builds the reader model from the options (seed, deck file or default
 * deck, firmware file or default image). It then routes the handled signals to a signal
 * descriptor, opens the serial pty and plugs the USB endpoint when their paths are set. Run then
 * loops until a stop signal. Each pass collects the endpoints' poll slots after the signal
 * descriptor and sleeps until the earliest due time any endpoint reports. It then handles signals,
 * passes readiness to the slots and ticks both endpoints. Run relies on a successful Start for the
 * descriptor and the model.
 */
#include "simulator.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>

#include "firmware_image.h"

namespace omrsim {

namespace {

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void StderrSink(const std::string& line) { std::fprintf(stderr, "omrsim: %s\n", line.c_str()); }

}  // namespace

Simulator::Simulator(const Options& options)
    : options_(options), log_(options.verbose, StderrSink), faults_(options.faults) {}

// The endpoints are shut down before the signal descriptor is closed.
Simulator::~Simulator() {
  if (serial_) serial_->Shutdown();
  if (usb_) usb_->Shutdown();
  if (signal_fd_ >= 0) close(signal_fd_);
}

bool Simulator::Start(std::string& error) {
  ModelConfig config;
  config.seed = options_.seed;
  config.auth_key = options_.auth_key;
  config.card_error = options_.card_error;
  if (options_.model) config.model_text = *options_.model;
  if (options_.firmware_version) config.firmware_version = *options_.firmware_version;
  if (options_.deck_file.empty()) {
    config.deck = DefaultDeck(options_.seed);
  } else {
    auto parsed = LoadDeckFile(options_.deck_file, options_.seed);
    if (auto* bad = std::get_if<DeckError>(&parsed)) {
      error = "bad deck: " + FormatDeckError(options_.deck_file, *bad);
      return false;
    }
    config.deck = std::move(std::get<Deck>(parsed));
  }
  if (options_.firmware_file.empty()) {
    config.firmware = DefaultFirmwareImage(options_.seed);
  } else {
    auto image = LoadFirmwareImage(options_.firmware_file, error);
    if (!image) return false;
    config.firmware = std::move(*image);
  }
  config.image_out = options_.image_out;
  // The model must exist before the endpoints, which are constructed with a reference to it.
  model_ = std::make_unique<ReaderModel>(std::move(config), log_);

  // Paced bytes are due at exact times; the kernel's default timer slack
  // (50 us) would make every wake late and stretch each paced exchange.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  // The signals are blocked before signalfd is created, so they queue on the descriptor instead of
  // running their default actions. SIGPIPE is ignored so that a write to a closed peer fails with
  // an error rather than ending the process.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGHUP}) sigaddset(&signals, s);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal_fd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signal_fd_ < 0) {
    error = "cannot watch signals";
    return false;
  }

  if (!options_.serial_path.empty()) {
    serial_ = std::make_unique<PtyEndpoint>(options_.serial_path, *model_, faults_, log_, options_.baud,
                                            options_.redial_ms);
    if (!serial_->Open(error)) return false;
  }
  if (!options_.usb_socket.empty()) {
    usb_ = std::make_unique<UsbEndpoint>(options_.usb_socket, *model_, faults_, log_, options_.baud,
                                         options_.redial_ms);
    if (!usb_->Plug(error)) return false;
  }
  return true;
}

int Simulator::Run() {
  std::cout << "omrsim: ready" << std::endl;
  std::vector<PollSlot> slots;
  std::vector<pollfd> fds;
  for (;;) {
    slots.clear();
    if (serial_) serial_->CollectPoll(slots);
    if (usb_) usb_->CollectPoll(slots);
    fds.clear();
    // The signal descriptor is always fds[0], so slot i matches fds[i + 1].
    fds.push_back(pollfd{signal_fd_, POLLIN, 0});
    for (const auto& slot : slots) fds.push_back(pollfd{slot.fd, slot.events, 0});

    // Wake exactly when the next paced byte or frame is due: whole
    // milliseconds would add up to a millisecond to every paced exchange.
    std::optional<int64_t> wait_us;
    const int64_t now = NowUs();
    for (Endpoint* e : {static_cast<Endpoint*>(serial_.get()), static_cast<Endpoint*>(usb_.get())}) {
      if (!e) continue;
      if (auto due = e->NextDueUs()) {
        // Each wait is clamped to 0..60 s. A due time that has already passed polls without
        // sleeping, and with nothing due the wait is unbounded.
        const int64_t wait = std::clamp<int64_t>(*due - now, 0, 60'000'000);
        if (!wait_us || wait < *wait_us) wait_us = wait;
      }
    }
    timespec timeout{};
    // Example: 2,500,000 us becomes 2 s and 500,000,000 ns.
    if (wait_us) timeout = timespec{static_cast<time_t>(*wait_us / 1'000'000), static_cast<long>(*wait_us % 1'000'000) * 1000};
    // An interrupted wait is not an error; the loop just carries on.
    if (ppoll(fds.data(), fds.size(), wait_us ? &timeout : nullptr, nullptr) < 0 && errno != EINTR) {
      std::perror("omrsim: poll");
      return 1;
    }
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      // The descriptor is non-blocking, so this loop drains every queued signal and stops when a
      // read comes back short or fails.
      while (read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        switch (info.ssi_signo) {
          case SIGINT:
          case SIGTERM:
            // Stopping exits with 0 even after violations; they are only reported, with their
            // count and the last one.
            if (log_.violations() != 0)
              std::fprintf(stderr, "omrsim: %llu protocol violations (last: %s)\n",
                           static_cast<unsigned long long>(log_.violations()), log_.last_violation().c_str());
            return 0;
          case SIGUSR1:
            if (usb_) {
              log_.Note("USB unplugged");
              usb_->Shutdown();
            }
            break;
          case SIGHUP:
            // The model is reset first, and then each endpoint drops its link state.
            model_->PowerCycle();
            if (serial_) serial_->ForgetLinkState();
            if (usb_) usb_->ForgetLinkState();
            break;
          case SIGUSR2:
            // The endpoint is plugged again only if it is unplugged. A failure is printed and the
            // loop continues.
            if (usb_ && !usb_->plugged()) {
              std::string error;
              if (!usb_->Plug(error)) std::fprintf(stderr, "omrsim: %s\n", error.c_str());
              else log_.Note("USB plugged in");
            }
            break;
        }
      }
    }
    // Time is read again after the poll and the signal handling, so callbacks and ticks see the
    // current moment.
    const int64_t after = NowUs();
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (fds[i + 1].revents != 0) slots[i].on_ready(fds[i + 1].revents, after);
    }
    // Ticks run on every pass, with or without ready descriptors, so timed work still happens when
    // the poll times out.
    if (serial_) serial_->Tick(after);
    if (usb_) usb_->Tick(after);
  }
}

}  // namespace omrsim
