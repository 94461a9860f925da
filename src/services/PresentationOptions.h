#pragma once
// The application's presentation options. Linux desktops have no equivalent of asking the dock
// to auto-hide during a run; the options are recorded so that the controller's add/remove rule
// ("only when the user had neither") holds and can be checked.

namespace jubrix {

struct PresentationOptions {
    bool autoHideDock = false;
    bool hideDock = false;
    bool operator==(const PresentationOptions&) const = default;
};

class PresentationOptionsStore {
public:
    virtual ~PresentationOptionsStore() = default;
    virtual PresentationOptions options() const = 0;
    virtual void setOptions(const PresentationOptions& options) = 0;
};

// Keeps the options in memory; used by the application and by tests alike.
class RecordedPresentationOptions final : public PresentationOptionsStore {
public:
    PresentationOptions options() const override { return current; }
    void setOptions(const PresentationOptions& options) override { current = options; }

private:
    PresentationOptions current;
};

} // namespace jubrix
