import type { Api } from '../rules.ts';
import type { Services } from '../server.ts';
import { authArea } from './auth.ts';
import { billRequestsArea } from './billRequests.ts';
import { billsArea } from './bills.ts';
import { brandingArea } from './branding.ts';
import { customersArea } from './customers.ts';
import { devicesArea } from './devices.ts';
import { kitchenArea } from './kitchen.ts';
import { mergedTablesArea } from './mergedTables.ts';
import { menuArea } from './menu.ts';
import { ordersArea } from './orders.ts';
import { platformOrdersArea } from './platformOrders.ts';
import { shiftsArea } from './shifts.ts';
import { shopArea } from './shop.ts';
import { tablesArea } from './tables.ts';
import { onlineOrdersArea } from './onlineOrders.ts';
import { qrOrdersArea } from './qrOrders.ts';
import { reservationsArea } from './reservations.ts';
import { shopOrdersArea } from './shopOrders.ts';
import { upiArea } from './upi.ts';
import { waitingArea } from './waiting.ts';
import { whatsappArea } from './whatsapp.ts';

/** Every area of the main PC, one module each; add a new area's line here. */
export function defineAreas(api: Api, services: Services): void {
  devicesArea(api, services);
  authArea(api, services);
  brandingArea(api);
  menuArea(api);
  tablesArea(api);
  ordersArea(api);
  customersArea(api);
  kitchenArea(api);
  billsArea(api);
  mergedTablesArea(api);
  billRequestsArea(api);
  platformOrdersArea(api);
  shopArea(api);
  shiftsArea(api);
  upiArea(api);
  whatsappArea(api);
  waitingArea(api);
  reservationsArea(api);
  onlineOrdersArea(api);
  qrOrdersArea(api);
  shopOrdersArea(api);
}
