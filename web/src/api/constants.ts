/** Fixed address of the relay on this PC; every request goes there. */
export const API_BASE = 'http://127.0.0.1:7421';
export const PRODUCT_WORD = 'Tavolen';
export const APP_VERSION = '1.5.0';
/** Pause between two health checks of the main PC. */
export const HEALTH_INTERVAL_MS = 2000;
/** The relay gives up on a request to the main PC after this long: no answer can come later. */
export const REQUEST_LIMIT_MS = 90_000;
