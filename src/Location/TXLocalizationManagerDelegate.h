#pragma once

class QWidget;

// What the location service needs from its user.
class TXLocalizationManagerDelegate
{
public:
    virtual ~TXLocalizationManagerDelegate() = default;

    // The window on which the service shows its alerts, window-modal.
    virtual QWidget *window() const = 0;
    // The position found, in degrees.
    virtual void setLatitude(double latitude, double longitude) = 0;
    // A delegate that can open the map picker says so; its alerts then offer "Choose Location…".
    virtual bool canOpenLocationPicker() const { return false; }
    virtual void openLocationPicker() {}
};
