import { Ban, Bike, CalendarDays, ChefHat, ClipboardList, FileX2, Gift, Package, ReceiptText, ShoppingBag, Trash2, Utensils, Zap, type LucideIcon } from 'lucide-react';
import type { ListReportKind } from '../api/contract';

export interface ReportTile {
  kind: ListReportKind;
  label: string;
  hint: string;
  icon: LucideIcon;
}

export interface TileGroup {
  title: string;
  tone: 'orange' | 'purple' | 'slate';
  icon: LucideIcon;
  tiles: ReportTile[];
}

/** The list reports the main PC produces, as the catalogue shows them. */
export const REPORT_GROUPS: TileGroup[] = [
  {
    title: 'Billing reports',
    tone: 'orange',
    icon: ReceiptText,
    tiles: [
      { kind: 'overall', label: 'View Report Overall', hint: 'Every bill with waiter, cashier and payment', icon: ReceiptText },
      { kind: 'overall-summary', label: 'View Report Overall 1', hint: 'Day-wise sales with cash / UPI / card', icon: CalendarDays },
      { kind: 'takeaway', label: 'View Report Takeaway Billing', hint: 'Takeaway bills', icon: ShoppingBag },
      { kind: 'delivery', label: 'View Report Home Delivery Billing', hint: 'Home delivery bills', icon: Bike },
      { kind: 'express', label: 'View Report Express Billing', hint: 'Own fast-delivery orders', icon: Zap },
    ],
  },
  {
    title: 'KOT & cancellations',
    tone: 'purple',
    icon: ChefHat,
    tiles: [
      { kind: 'kot', label: 'View Report KOT Billing', hint: 'Every KOT and the invoice that billed it', icon: ClipboardList },
      { kind: 'cancelled-kots', label: 'View Report Canceled KOTs', hint: 'KOTs whose items were all cancelled', icon: Ban },
      { kind: 'cancelled-items', label: 'View Report Canceled Items', hint: 'Every cancelled item with reason', icon: Utensils },
    ],
  },
  {
    title: 'Deleted & non-chargeable',
    tone: 'slate',
    icon: Trash2,
    tiles: [
      { kind: 'void-invoices', label: 'View Report Deleted/Canceled Invoices', hint: 'Voided bills with reason', icon: FileX2 },
      { kind: 'nc-bills', label: 'View Report Non-Chargeable KOT 1', hint: 'Complimentary bills (100% discount)', icon: Gift },
      { kind: 'nc-items', label: 'View Report Non-Chargeable KOT 2', hint: 'Items given free, item-wise', icon: Package },
    ],
  },
];
