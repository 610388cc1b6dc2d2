import type { LucideIcon } from 'lucide-react';
import { SegmentedTiles } from './SegmentedTiles';

export interface StripTile {
  /** Empty for "all". */
  id: string;
  label: string;
  icon: LucideIcon;
  color?: string;
  count?: number;
  title?: string;
  disabled?: boolean;
}

/** A labelled row of icon tiles with counts: categories, floors, sections, rates. */
export function TileStrip({
  tiles,
  selected,
  onSelect,
  label,
  fill = false,
}: {
  tiles: StripTile[];
  /** The pressed tile's id; null presses none. */
  selected: string | null;
  onSelect: (id: string) => void;
  label: string;
  fill?: boolean;
}) {
  return <SegmentedTiles tiles={tiles} selected={selected ?? '\u0000none'} onSelect={onSelect} label={label} fill={fill} strip />;
}
