import { Bell, LayoutGrid, Printer, Search, Table2, UserPlus } from 'lucide-react';
import type { Floor } from '../api/contract/tables';
import { FILTER_STATES, STATE_LABELS } from './cardState';
import { TableFilterMenu, type FilterValue } from './TableFilterMenu';
import './tables.css';

export interface TableActionBarProps {
  floors: readonly Floor[];
  /** The Show filter and the state filter of the navigation. */
  nav: FilterValue;
  onNav: (patch: Partial<FilterValue>) => void;
  allowed: { changeTable: boolean; addCustomer: boolean; print: boolean };
  onTablesPage: () => void;
  onSearch: () => void;
  onChangeTable: () => void;
  onAddCustomer: () => void;
  onPrint: () => void;
  onBell: () => void;
}

/** The toolbar under the Modern Home and Menu pages. */
export function TableActionBar({ floors, nav, onNav, allowed, onTablesPage, onSearch, onChangeTable, onAddCustomer, onPrint, onBell }: TableActionBarProps) {
  return (
    <div className="tbar" role="toolbar" aria-label="Table actions">
      <button type="button" className="tbar__button tbar__button--icon" aria-label="Table view" title="Table view" onClick={onTablesPage}>
        <LayoutGrid size={18} aria-hidden="true" />
      </button>
      <button type="button" className="tbar__button tbar__button--icon" aria-label="Search" title="Search" onClick={onSearch}>
        <Search size={18} aria-hidden="true" />
      </button>
      <select
        aria-label="Order State"
        value={nav.state}
        onChange={(event) => {
          onNav({ state: event.target.value });
          onTablesPage();
        }}
      >
        <option value="all">Order State</option>
        {FILTER_STATES.map((s) => (
          <option key={s} value={s}>
            {STATE_LABELS[s]}
          </option>
        ))}
      </select>
      <TableFilterMenu floors={floors} value={nav} onChange={onNav} />
      <button
        type="button"
        className="tbar__button tbar__button--blue"
        disabled={!allowed.changeTable}
        title={allowed.changeTable ? 'Change Table' : 'Pick a table with an order first'}
        onClick={onChangeTable}
      >
        <Table2 size={16} aria-hidden="true" />
        Change Table
      </button>
      <button
        type="button"
        className="tbar__button tbar__button--green"
        disabled={!allowed.addCustomer}
        title={allowed.addCustomer ? 'Add Customer' : 'Pick a table or an order first'}
        onClick={onAddCustomer}
      >
        <UserPlus size={16} aria-hidden="true" />
        Add Customer
      </button>
      <span className="tbar__space" />
      <button
        type="button"
        className="tbar__button tbar__button--icon"
        aria-label="Print bill"
        disabled={!allowed.print}
        title={allowed.print ? 'Print the bill again' : 'Make the bill first'}
        onClick={onPrint}
      >
        <Printer size={18} aria-hidden="true" />
      </button>
      <button type="button" className="tbar__button tbar__button--icon" aria-label="Notifications" title="Notifications" onClick={onBell}>
        <Bell size={18} aria-hidden="true" />
      </button>
    </div>
  );
}
