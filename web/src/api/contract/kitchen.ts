/** Kitchen area of the main PC's interface: tickets, their lines, cancel requests, veg mode. */

export type KitchenStatus = 'sent' | 'preparing' | 'ready' | 'served';
export type FoodType = 'veg' | 'non_veg' | 'egg';
export type KitchenOrderType = 'dine_in' | 'takeaway' | 'delivery';

export interface KitchenLine {
  id: string;
  menuItemId: string | null;
  itemName: string;
  variantName: string | null;
  modifiers: string[];
  notes: string;
  status: KitchenStatus;
  kitchenSectionId: string | null;
  quantity: number;
  /** Units of the dish ordered in all, present when more than this line carries. */
  orderedQuantity?: number;
  /** Units of the same dish on hold. */
  heldQuantity?: number;
  foodType: FoodType;
}

export interface KitchenTicket {
  id: string;
  displayGroup: string | null;
  ticketNumber: number;
  isRelease: boolean;
  batchNo: number | null;
  createdAt: string;
  orderType: KitchenOrderType;
  tableName: string | null;
  platformRef: string | null;
  customerName: string | null;
  orderNumber: number;
  guests: number | null;
  createdByName: string;
  lines: KitchenLine[];
  heldLines?: KitchenLine[];
  cancelledLines?: KitchenLine[];
}

/** GET /api/v1/kitchen/tickets?section=&recentMinutes= */
export type KitchenTicketsAnswer = KitchenTicket[];

/** A cashier's request to cancel a line the kitchen already has. */
export interface KitchenCancelRequest {
  id: string;
  lineId: string;
  quantity: number;
  itemName: string;
  tableName: string | null;
  orderNumber: number;
  kitchenStatus: KitchenStatus;
  reason: string;
  requestedByName: string;
  requestedAt: string;
}

/** GET /api/v1/kitchen/changes */
export type KitchenChangesAnswer = KitchenCancelRequest[];

/** POST /api/v1/kitchen/lines/{id}/status */
export interface KitchenLineStatusRequest {
  status: KitchenStatus;
}

/** POST /api/v1/kitchen/tickets/{id}/status; `section` null moves every section's lines. */
export interface KitchenTicketStatusRequest {
  status: 'ready' | 'served';
  section: string | null;
}

/** POST /api/v1/kitchen/changes/{id}/resolve */
export interface KitchenResolveRequest {
  decision: 'accept' | 'reject';
  note: string;
}

/** GET and PUT /api/v1/kitchen/veg-mode */
export interface VegMode {
  on: boolean;
  sectionId: string | null;
  sectionName?: string | null;
}

export interface VegModeRequest {
  on: boolean;
}
