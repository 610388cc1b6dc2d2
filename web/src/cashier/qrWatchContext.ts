import { createContext, useContext } from 'react';

/** The station's watch over the UPI QRs it showed, kept for the whole signed-in session. */
export interface QrWatch {
  /** A QR of the bill was shown here: watched until it is paid or closed. */
  watch: (billId: string) => void;
  /** The bill's checkout is open here and looks after its QR itself; the returned call says it closed. */
  shown: (billId: string) => () => void;
}

const NONE: QrWatch = { watch: () => undefined, shown: () => () => undefined };

export const QrWatchContext = createContext<QrWatch>(NONE);

export const useQrWatch = () => useContext(QrWatchContext);
