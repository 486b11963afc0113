#pragma once

class TXLocationSheetController;

// Told when the picker has ended, by OK or Cancel; the owner may drop the controller then.
class TXLocationSheetControllerDelegate
{
public:
    virtual ~TXLocationSheetControllerDelegate() = default;
    virtual void locationSheetDidEnd(TXLocationSheetController *sheetController) = 0;
};
